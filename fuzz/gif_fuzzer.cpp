// Fuzzes the GIF decoder with any bytes: frames 0 and 1 into a sink that checks what it is handed.
#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/gif/GifDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace qelt::image;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "gif_fuzzer: %s\n", what);
    std::abort();
}

// Wants every third of the first 600 rows (as many as a preview takes, so huge screens stay quick);
// reads each row it is handed in full, so a short one shows as a read past
// its end.
class CheckingSink final : public RowSink {
public:
    void Begin(const RowLayout& layout) override {
        if (begun_) Fail("Begin twice");
        begun_ = true;
        if (layout.Width <= 0 || layout.Height <= 0) Fail("an empty layout");
        if (std::int64_t{layout.Width} * layout.Height > MaxPicturePixels) Fail("a layout above the pixel limit");
        layout_ = layout;
        taken_.assign(static_cast<std::size_t>(layout.Height), false);
    }
    bool Wants(int y) const override { return y % 3 == 0 && y < 600; }
    void Take(int y, const std::uint8_t* rgba) override {
        if (!begun_) Fail("a row before Begin");
        if (y < 0 || y >= layout_.Height) Fail("a row outside the picture");
        if (!Wants(y)) Fail("a row not wanted");
        if (taken_[static_cast<std::size_t>(y)]) Fail("a row handed over twice");
        taken_[static_cast<std::size_t>(y)] = true;
        for (int x = 0; x < layout_.Width * 4; ++x) sum_ += rgba[x];
    }
    bool Complete() const override {
        for (int y = 0; y < layout_.Height && y < 600; y += 3)
            if (!taken_[static_cast<std::size_t>(y)]) return false;
        return begun_;
    }
    unsigned Sum() const { return sum_; }

private:
    bool begun_ = false;
    RowLayout layout_;
    std::vector<bool> taken_;
    unsigned sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    GifDecoder decoder;
    if (!decoder.Claims(data, size)) return 0;
    for (const int frame : {0, 1}) {
        std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        if (file == nullptr) Fail("fmemopen");
        CheckingSink sink;
        const DecodeOutcome outcome = decoder.Decode({file, size}, frame, {}, sink);
        std::fclose(file);
        if (outcome.Ok && !sink.Complete()) Fail("a decode that succeeded left wanted rows out");
        if (!outcome.Ok && outcome.Error.empty()) Fail("a refusal without a reason");
        if (outcome.Frames < 1) Fail("fewer than one frame");
        if (PictureMemoryInUse() != 0) Fail("picture memory not given back");
        if (sink.Sum() == 0xFFFFFFFFu) std::puts("");  // keeps the reads from being optimised away
    }
    return 0;
}
