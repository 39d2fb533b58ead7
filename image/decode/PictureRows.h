// The seam between picture decoders and what they feed: rows handed over as they are decoded.
#pragma once

#include "image/decode/PictureLimits.h"

#include <cstdint>

namespace qelt::image {

// How a stored picture is shown, the eight EXIF orientations as three switches: the stored
// columns and rows are flipped first, then a transposed picture shows stored columns as its rows.
// Shown (x, y) of stored (sx, sy), with fx = FlipColumns ? W-1-sx : sx and fy = FlipRows ? H-1-sy : sy,
// is (fx, fy), or (fy, fx) when Transposed.
struct Orientation {
    bool Transposed = false;
    bool FlipColumns = false;
    bool FlipRows = false;
    // 1 to 8 as EXIF numbers them (6: turned a quarter clockwise to be shown); anything else reads as 1.
    static constexpr Orientation FromExif(unsigned value) {
        switch (value) {
            case 2:
                return {false, true, false};
            case 3:
                return {false, true, true};
            case 4:
                return {false, false, true};
            case 5:
                return {true, false, false};
            case 6:
                return {true, false, true};
            case 7:
                return {true, true, true};
            case 8:
                return {true, true, false};
            default:
                return {};
        }
    }
    bool operator==(const Orientation&) const = default;
};

// The rows a decoder is about to hand over: their size as delivered (after any reduced decode)
// and how they are shown.
struct RowLayout {
    int Width = 0;   // pixels in a delivered row, at least 1
    int Height = 0;  // delivered rows, at least 1
    Orientation Turn;
    int ShownWidth() const { return Turn.Transposed ? Height : Width; }
    int ShownHeight() const { return Turn.Transposed ? Width : Height; }
};

// Delivered columns [Left, Right) of rows [Top, Bottom); empty when either is.
struct PixelArea {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// What consumes a decoded picture row by row, holding only what it keeps of each row.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The least size, as delivered, that a decoder able to shrink the picture while it decodes (a
    // JPEG's reduced IDCT, libwebp's scaling) may deliver the picture `full` describes at; asked
    // before Begin. What the preview needs unless the sink says otherwise; `full`'s own size, or
    // more, keeps the stored pixels.
    virtual PixelSize LeastSize(const RowLayout& full) const { return PreviewLeastSize(full.Turn.Transposed); }
    // Once, before any row.
    virtual void Begin(const RowLayout& layout) = 0;
    // Before the next frame of an animation handed to the same sink, in the same layout, when it
    // differs from the frame before only inside `changed`: a sink that keeps what it made of the
    // rows may want only those it must make again. Others begin anew.
    virtual void BeginChanged(const RowLayout& layout, const PixelArea& /*changed*/) { Begin(layout); }
    // Whether delivered row y is needed; a decoder that can pass over rows without decoding them may
    // leave the others out. Valid after Begin.
    virtual bool Wants(int y) const = 0;
    // Delivered row y (0 the first stored row): layout.Width pixels of four bytes R, G, B, A, straight
    // alpha. Each row comes at most once, in any order (interlaced files), usually top to bottom.
    virtual void Take(int y, const std::uint8_t* rgba) = 0;
    // After a decode that succeeded: every wanted row has been taken. A sink that misses one refuses
    // the picture rather than show undefined pixels.
    virtual bool Complete() const = 0;
};

}  // namespace qelt::image
