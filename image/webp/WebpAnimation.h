// A frame of an animated WebP, as libwebp's animation decoder lays it on the canvas over the
// frames before it.
#pragma once

#include "image/DecodeOutcome.h"
#include "image/FormatDecoder.h"
#include "image/PictureMemory.h"

#include <string>

namespace qelt::image::webp {

// Frame `frame` into `sink`; `outcome.Frames` set once the animation is parsed.
bool DecodeAnimationFrame(const PictureFile& file, int frame, Orientation turn, RowSink& sink, MemoryShare& share,
                          DecodeOutcome& outcome);

}  // namespace qelt::image::webp
