// Dithering the dots' levels into on and off: two error-diffusion kernels and ordered Bayer 8 x 8.
#pragma once

#include "image/prepare/Dots.h"
#include "image/prepare/ToneLevels.h"

namespace qelt::image {

// Each dot is set against mid grey and its error passed on to the dots not yet decided, in
// `levels`, which are left spent.
Dots FloydSteinberg(Levels& levels);  // 7/16 right, 3/16, 5/16, 1/16 below
Dots Atkinson(Levels& levels);        // 1/8 to six neighbours; a quarter of the error is dropped

// A dot is on when its level lies below the Bayer matrix's threshold for its place.
Dots Bayer(const Levels& levels);

}  // namespace qelt::image
