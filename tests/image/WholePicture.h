// Any picture decoder's output held whole and shown as the file's turn says, for tests that look at pixels.
#pragma once

#include "image/decode/DecodedPicture.h"
#include "image/decode/PictureDecoder.h"
#include "tests/image/HeldRows.h"

#include <memory>
#include <string>
#include <vector>

namespace qelt::image::testing {

// The delivered rows with the layout's turn applied: Width, Height and Row are as shown.
class ShownPicture final : public DecodedPicture {
public:
    explicit ShownPicture(const HeldRows& held) : layout_(held.Layout()) {
        const int w = layout_.ShownWidth(), h = layout_.ShownHeight();
        bytes_.resize(static_cast<std::size_t>(w) * h * 4);
        const Orientation turn = layout_.Turn;
        for (int sy = 0; sy < layout_.Height; ++sy) {
            for (int sx = 0; sx < layout_.Width; ++sx) {
                const int fx = turn.FlipColumns ? layout_.Width - 1 - sx : sx;
                const int fy = turn.FlipRows ? layout_.Height - 1 - sy : sy;
                const int x = turn.Transposed ? fy : fx, y = turn.Transposed ? fx : fy;
                const std::uint8_t* in = held.Pixel(sx, sy);
                std::copy(in, in + 4, &bytes_[(static_cast<std::size_t>(y) * w + x) * 4]);
            }
        }
    }
    int Width() const override { return layout_.ShownWidth(); }
    int Height() const override { return layout_.ShownHeight(); }
    const std::uint8_t* Row(int y) const override { return &bytes_[static_cast<std::size_t>(y) * Width() * 4]; }

private:
    RowLayout layout_;
    std::vector<std::uint8_t> bytes_;
};

struct WholeDecode {
    std::unique_ptr<ShownPicture> Picture;  // null on failure, or when rows were missing
    std::string Error;
    int Frames = 1;
};

inline WholeDecode DecodeWhole(PictureDecoder& decoder, const std::string& path, int frame = 0) {
    HeldRows held;
    const DecodeOutcome outcome = decoder.Decode(path, frame, held);
    WholeDecode result;
    result.Error = outcome.Error;
    result.Frames = outcome.Frames;
    if (outcome.Ok && held.Complete())
        result.Picture = std::make_unique<ShownPicture>(held);
    else if (outcome.Ok)
        result.Error = "rows missing from a decode that reported success";
    return result;
}

}  // namespace qelt::image::testing
