// Fuzzes the JPEG decoder: any bytes as an open file, into a sink that checks what it is handed.
#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/jpeg/JpegDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace qelt::image;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "jpeg_fuzzer: %s\n", what);
    std::abort();
}

// Wants every other row, so that both reading and passing over rows are driven; reads every byte
// of each row it takes, so that an undefined or short row shows under the sanitizers.
class CheckingSink final : public RowSink {
public:
    void Begin(const RowLayout& layout) override {
        if (++begins_ != 1) Fail("Begin called twice");
        if (layout.Width < 1 || layout.Height < 1) Fail("a layout without pixels");
        if (static_cast<std::int64_t>(layout.Width) * layout.Height > MaxPicturePixels)
            Fail("a layout above the pixel limit");
        layout_ = layout;
        taken_.assign(static_cast<std::size_t>(layout.Height), 0);
    }
    bool Wants(int y) const override { return y % 2 == 0; }
    void Take(int y, const std::uint8_t* rgba) override {
        if (begins_ != 1) Fail("a row before Begin");
        if (y < 0 || y >= layout_.Height || !Wants(y)) Fail("a row that was not wanted");
        if (taken_[static_cast<std::size_t>(y)]++ != 0) Fail("a row handed over twice");
        unsigned sum = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(layout_.Width) * 4; ++i) sum += rgba[i];
        if (sum == 0xFFFFFFFFu) std::puts("");  // keeps the reads from being optimised away
    }
    bool Complete() const override {
        for (std::size_t y = 0; y < taken_.size(); y += 2)
            if (taken_[y] == 0) return false;
        return begins_ == 1;
    }

private:
    int begins_ = 0;
    RowLayout layout_;
    std::vector<int> taken_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) Fail("no temporary file");
    std::fwrite(data, 1, size, file);
    std::rewind(file);
    for (const unsigned exif : {1u, 6u}) {
        CheckingSink sink;
        JpegDecoder decoder;
        const DecodeOutcome outcome = decoder.Decode({file, size}, 0, Orientation::FromExif(exif), sink);
        if (outcome.Ok && !sink.Complete()) Fail("a decode that succeeded without every wanted row");
        if (!outcome.Ok && outcome.Error.empty()) Fail("a refusal without a reason");
        if (PictureMemoryInUse() != 0) Fail("picture memory left taken after the decode");
    }
    std::fclose(file);
    return 0;
}
