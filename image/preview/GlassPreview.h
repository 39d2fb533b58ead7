// The page image drawn over the preview's raster as the display's glass shows it.
#pragma once

#include "image/preview/DisplayImage.h"
#include "image/preview/Preview.h"

namespace qelt::image {

constexpr Colour GlassDotColour = Rgb(0, 0, 0);
constexpr Colour GlassGroundColour = Rgb(255, 255, 255);

// Every dot of DisplayBuffer(1..1024) fills its cell of the 128 x 64 unit grid, the cell from the
// pixel its corner falls on to the next one's, as the digitizer reads them: dark where the dot is
// on, light where it is off.
Preview GlassPreview(const DisplayBuffer& buffer);

}  // namespace qelt::image
