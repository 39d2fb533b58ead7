// Luminance of the dots, its brightness, contrast and gamma, and the thresholds that decide dots.
#pragma once

#include "image/prepare/AreaReduction.h"
#include "image/prepare/Dots.h"
#include "image/prepare/Preparation.h"

namespace qelt::image {

// Luminance of every dot, 0 (black) to 255 (white).
using Levels = DotGrid<double>;

// The levels of the dots of `area`: the Rec. 601 luma of the gamma-encoded colour, as most
// converters use (0.299 R + 0.587 G + 0.114 B), then brightness, contrast about mid grey and gamma,
// each result kept within 0..255.
void MakeLevels(const DotColours& colours, const Tone& tone, const DotArea& area, Levels& levels);

// Otsu's method: the level that best splits the dots into two classes; dots at or below it are
// the dark class. Each dot counts as much as `weights` says (how much of it the picture covers,
// so that bars count for nothing). 127 when all counted dots have one level.
int OtsuLevel(const Levels& levels, const DotGrid<double>& weights);

// A dot is on when its level is below `threshold`.
Dots Below(const Levels& levels, double threshold);

}  // namespace qelt::image
