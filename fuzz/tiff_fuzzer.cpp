// Fuzzes the TIFF decoder: any bytes as a TIFF file, decoded twice, once with every row wanted and
// once with every third; the rows both take must be the same and every refusal must say why. A
// second frame, where there is one, is decoded too.
#include "image/PictureLimits.h"
#include "image/PictureMemory.h"
#include "image/tiff/TiffDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace qelt::image;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "tiff_fuzzer: %s\n", what);
    std::abort();
}

// Wants every `every`-th row, hashes every byte of the rows it takes that are a multiple of three.
class HashingSink final : public RowSink {
public:
    explicit HashingSink(int every) : every_(every) {}
    void Begin(const RowLayout& layout) override {
        if (++begins_ != 1) Fail("Begin came twice");
        if (layout.Width <= 0 || layout.Height <= 0) Fail("a picture without pixels");
        if (static_cast<std::int64_t>(layout.Width) * layout.Height > MaxPicturePixels) Fail("a picture above the pixel limit");
        layout_ = layout;
    }
    bool Wants(int y) const override { return y % every_ == 0; }
    void Take(int y, const std::uint8_t* rgba) override {
        if (begins_ != 1 || y < 0 || y >= layout_.Height || !Wants(y)) Fail("a row that was not asked for");
        if (y <= last_) Fail("rows out of order or repeated");  // this decoder hands them over ascending
        last_ = y;
        ++taken_;
        if (y % 3 != 0) {
            for (int x = 0; x < layout_.Width * 4; ++x) junk_ += rgba[x];  // reads every byte all the same
            return;
        }
        for (int x = 0; x < layout_.Width * 4; ++x) hash_ = (hash_ ^ rgba[x]) * 1099511628211u;
    }
    bool Complete() const override { return begins_ == 1 && taken_ == (layout_.Height + every_ - 1) / every_; }
    std::uint64_t Hash() const { return hash_; }
    unsigned Junk() const { return junk_; }

private:
    int every_;
    RowLayout layout_;
    int begins_ = 0;
    int last_ = -1;
    int taken_ = 0;
    std::uint64_t hash_ = 14695981039346656037u;
    unsigned junk_ = 0;
};

DecodeOutcome Decode(const std::uint8_t* data, std::size_t size, RowSink& sink, int frame = 0) {
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) Fail("fmemopen failed");
    TiffDecoder decoder;
    DecodeOutcome outcome = decoder.Decode({file, size}, frame, {}, sink);
    std::fclose(file);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    TiffDecoder decoder;
    if (!decoder.Claims(data, size)) return 0;
    HashingSink all(1), some(3);
    const DecodeOutcome whole = Decode(data, size, all);
    const DecodeOutcome part = Decode(data, size, some);
    // Strips and tiles without a wanted row are never read, so fewer rows wanted may pass over the
    // broken ones; a file whole with every row wanted must stay whole with fewer.
    if (whole.Ok && !part.Ok) Fail("fewer rows wanted broke a file that decodes");
    if (!whole.Ok) {
        if (whole.Error.empty()) Fail("a refusal without a reason");
        return 0;
    }
    if (!all.Complete() || !some.Complete()) Fail("a decode that succeeded left wanted rows out");
    if (all.Hash() != some.Hash()) Fail("the same rows differ with fewer rows wanted");
    if (PictureMemoryInUse() != 0) Fail("picture memory was not given back");
    if (whole.Frames > 1) {
        HashingSink next(2);
        const DecodeOutcome second = Decode(data, size, next, 1);
        if (second.Ok ? !next.Complete() : second.Error.empty()) Fail("the second frame is broken without a reason");
        if (second.Frames != whole.Frames) Fail("the frame count changed");
    }
    if (all.Junk() == 1u) std::puts("");
    return 0;
}
