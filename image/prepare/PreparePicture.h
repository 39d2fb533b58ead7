// A decoded picture turned into dots the way the command line's preparation options ask.
#pragma once

#include "image/prepare/AreaReduction.h"
#include "image/decode/DecodedPicture.h"
#include "image/prepare/Dots.h"
#include "image/decode/PictureRows.h"
#include "image/prepare/Preparation.h"
#include "image/prepare/ToneLevels.h"

#include <optional>

namespace qelt::image {

// The geometry that, applied to a stored picture shown as `turn` says, places it as `geometry`
// places the shown picture: the file's own turn first, then the one asked for.
Geometry TurnedGeometry(const Geometry& geometry, Orientation turn);

// A row sink that reduces the picture to dots as it comes: area-averaged to 128 x 64 as the
// preparation places it; then, with tone options, luminance with its adjustments and the threshold
// or dither; without, the window's colour rule on each dot's average colour. `inverse` turns every
// dot the other way, as the Inverse check box does. Every row counts, so every row is wanted, but for
// the next frame of an animation only those of the dots it changes.
class PreparedDots final : public RowSink {
public:
    PreparedDots(const Preparation& preparation, bool inverse);

    // Two pixels a dot each way as the preparation places the picture: a large JPEG or WebP is
    // decoded no larger than the dots need, and placed pixel for pixel it keeps its own pixels.
    PixelSize LeastSize(const RowLayout& full) const override;
    void Begin(const RowLayout& layout) override;
    // Only the rows that fill the dots the changed rows reach are wanted again.
    void BeginChanged(const RowLayout& layout, const PixelArea& changed) override;
    bool Wants(int y) const override;
    void Take(int y, const std::uint8_t* rgba) override;
    bool Complete() const override;

    // The dots, once Complete.
    Dots Result();

private:
    Preparation preparation_;
    bool inverse_;
    RowLayout layout_;
    std::optional<AreaReduction> reduction_;
    // What the frame before made of each dot, kept so that the next makes again only the dots it
    // changes, and the dither's work, so that a frame takes no new memory.
    DotColours colours_;
    Dots ruled_;  // by the colour rule, without tone options
    Levels levels_;
    Levels work_;
    DotArea stale_;             // dots whose colours and levels are not yet made from the sums
    bool resultTaken_ = false;  // since the frame began
    std::int64_t taken_ = 0;
    int firstWanted_ = 0;  // the rows wanted: all, or after BeginChanged those to add again
    int endWanted_ = 0;
};

Dots PreparePicture(const DecodedPicture& picture, const Preparation& preparation, bool inverse);

}  // namespace qelt::image
