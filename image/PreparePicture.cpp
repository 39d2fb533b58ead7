/*
 * Reduces the decoded picture row by row to one average colour per dot, then takes one of two
 * roads. Without tone options the colour rule decides each dot; with them the colours become
 * luminance levels, are adjusted, and a dither or a threshold decides. Inversion is part of the
 * colour rule, but on the tone road it flips the finished dots.
 */
#include "image/PreparePicture.h"

#include "image/AreaReduction.h"
#include "image/Digitizer.h"
#include "image/Dithering.h"
#include "image/ToneLevels.h"

#include <cmath>

namespace qelt::image {

namespace {

Dots ByColourRule(const DotColours& colours, bool inverse) {
    Dots dots{};
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const auto part = [&](std::size_t c) { return static_cast<std::uint8_t>(std::lround(colours[3 * i + c])); };
        const Colour colour = Rgb(part(0), part(1), part(2));
        // Both comparisons are strict: a colour equal to Threshold gives dot 0 with `inverse` and
        // without it.
        dots[i] = (inverse ? colour > Threshold : colour < Threshold) ? 1 : 0;
    }
    return dots;
}

Dots ByTone(const DotColours& colours, const Tone& tone) {
    Levels levels = LuminanceOf(colours);
    AdjustLevels(levels, tone);
    switch (tone.Method) {
    case Dither::FloydSteinberg:
        return FloydSteinberg(levels);
    case Dither::Atkinson:
        return Atkinson(levels);
    case Dither::Bayer:
        return Bayer(levels);
    case Dither::None:
        break;
    }
    if (tone.AutoThreshold) return Below(levels, OtsuLevel(levels) + 0.5);  // the dark class, levels rounded
    return Below(levels, tone.Threshold.value_or(128));
}

}  // namespace

Dots PreparePicture(const DecodedPicture& picture, const Preparation& preparation, bool inverse) {
    AreaReduction reduction(picture.Width(), picture.Height(), preparation.Shape);
    for (int y = 0; y < picture.Height(); ++y) reduction.AddRow(y, picture.Row(y));
    const DotColours colours = reduction.Result();
    if (!preparation.Levels.Given()) return ByColourRule(colours, inverse);
    Dots dots = ByTone(colours, preparation.Levels);
    if (inverse)
        for (std::uint8_t& dot : dots) dot ^= 1;
    return dots;
}

}  // namespace qelt::image
