// What the window and the command line may ask of a picture before it becomes dots: placing, turning and tone.
#pragma once

#include "image/prepare/Dots.h"

#include <optional>

namespace qelt::image {

enum class Fit { Stretch, Contain, Cover, None };
enum class Dither { None, FloydSteinberg, Atkinson, Bayer };

struct Geometry {
    Fit Placement = Fit::Stretch;
    int OffsetX = 0;  // dots the placed picture moves right
    int OffsetY = 0;  // and down
    int Rotate = 0;   // 0, 90, 180 or 270 degrees clockwise, before the flips
    bool FlipH = false;
    bool FlipV = false;
    bool BlackBackground = false;  // bars and transparent pixels; white otherwise
    DotSize Size;                  // the dots the picture is placed on
    bool operator==(const Geometry&) const = default;
};

struct Tone {
    std::optional<double> Threshold;  // luminance 0..255: a dot is on below it
    bool AutoThreshold = false;       // Otsu's threshold of the prepared dots
    Dither Method = Dither::None;
    double Brightness = 0;  // -100..100, percent of full scale added
    double Contrast = 0;    // -100..100, percent more or less spread about mid grey
    double Gamma = 1;       // 0.1..10; above 1 lightens the mid tones
    // Any tone option given: the dots are decided on luminance instead of the window's colour rule.
    bool Given() const {
        return Threshold || AutoThreshold || Method != Dither::None || Brightness != 0 || Contrast != 0 || Gamma != 1;
    }
};

struct Preparation {
    Geometry Shape;
    Tone Levels;
    // Placing asked for even at its defaults (`--fit stretch`): area-averaged, not sampled.
    bool GeometryGiven = false;
    // Without tone, placing or a size of its own, the picture goes the window's way: stretched
    // over the preview and sampled there.
    bool Given() const { return GeometryGiven || Shape != Geometry{} || Levels.Given(); }
};

}  // namespace qelt::image
