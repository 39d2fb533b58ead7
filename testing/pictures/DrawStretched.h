// A picture held whole in memory drawn stretched into the preview, for tests and benchmarks.
#pragma once

#include "image/decode/DecodedPicture.h"
#include "image/preview/Preview.h"
#include "image/preview/PreviewStretch.h"

namespace qelt::testing {

// The whole picture stretched into the rectangle (x, y, width, height) in user units, nearest
// neighbour, alpha blended over what the preview holds: what the window's Open draws from a file.
inline void DrawStretched(image::Preview& preview, const image::DecodedPicture& picture, double x, double y,
                          double width, double height) {
    image::PreviewStretch stretch(preview, x, y, width, height);
    image::DeliverRows(picture, stretch);
}

}  // namespace qelt::testing
