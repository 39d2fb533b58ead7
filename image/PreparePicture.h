// A decoded picture turned into dots the way the command line's preparation options ask.
#pragma once

#include "image/Dots.h"
#include "image/PictureDecoder.h"
#include "image/Preparation.h"

namespace qelt::image {

// Area-averaged to 128 x 64 as `preparation` places it; then, with tone options, luminance with
// its adjustments and the threshold or dither; without, the window's colour rule on each dot's
// average colour. `inverse` turns every dot the other way, as the Inverse check box does.
Dots PreparePicture(const DecodedPicture& picture, const Preparation& preparation, bool inverse);

}  // namespace qelt::image
