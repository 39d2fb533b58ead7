// What every format reader's fuzz target checks: any bytes as a file, into a sink that holds the
// reader to the row seam's rules.
#pragma once

#include "image/FormatDecoder.h"
#include "image/PictureLimits.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qelt::fuzzing {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "format fuzzer: %s\n", what);
    std::abort();
}

// Wants every row; every byte of a row is read, so a short row shows as a read past its end.
class CheckingSink final : public image::RowSink {
public:
    void Begin(const image::RowLayout& layout) override {
        if (begun_) Fail("Begin twice");
        begun_ = true;
        if (layout.Width < 1 || layout.Height < 1) Fail("a picture without pixels");
        if (std::int64_t{layout.Width} * layout.Height > image::MaxPicturePixels) Fail("a picture above the pixel limit");
        layout_ = layout;
        taken_.assign(static_cast<std::size_t>(layout.Height), false);
    }
    bool Wants(int y) const override {
        if (!begun_) Fail("Wants before Begin");
        return y >= 0 && y < layout_.Height;
    }
    void Take(int y, const std::uint8_t* rgba) override {
        if (!begun_ || y < 0 || y >= layout_.Height) Fail("a row outside the picture");
        if (taken_[static_cast<std::size_t>(y)]) Fail("a row taken twice");
        taken_[static_cast<std::size_t>(y)] = true;
        unsigned sum = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(layout_.Width) * 4; ++i) sum += rgba[i];
        sum_ += sum;
    }
    bool Complete() const override {
        if (!begun_) return false;
        for (const bool t : taken_)
            if (!t) return false;
        return true;
    }
    unsigned Sum() const { return sum_; }

private:
    bool begun_ = false;
    image::RowLayout layout_;
    std::vector<bool> taken_;
    unsigned sum_ = 0;
};

// Decodes the bytes as a file; a success must have handed over every row, a failure must say why.
inline void FuzzDecoder(image::FormatDecoder& decoder, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> copy(data, data + size);
    std::FILE* file = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "rb");
    if (file == nullptr) return;  // glibc refuses an empty buffer
    (void)decoder.Claims(copy.data(), std::min<std::size_t>(size, image::HeadBytes));
    CheckingSink sink;
    const image::DecodeOutcome outcome = decoder.Decode({file, copy.size()}, 0, {}, sink);
    std::fclose(file);
    if (outcome.Ok && !sink.Complete()) Fail("a decode that succeeded left rows out");
    if (!outcome.Ok && outcome.Error.empty()) Fail("a refusal without a reason");
    if (sink.Sum() == 0xFFFFFFFFu) std::puts("");  // keeps the reads from being optimised away
}

}  // namespace qelt::fuzzing
