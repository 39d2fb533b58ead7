// A frame of an animated WebP, as libwebp's animation decoder lays it on the canvas over the
// frames before it.
#pragma once

#include "image/decode/DecodeOutcome.h"
#include "image/decode/FormatDecoder.h"
#include "image/decode/PictureMemory.h"

#include <string>

namespace qelt::image::webp {

// Frame `frame` into `sink`; the outcome's Frames counted once the animation is parsed.
DecodeOutcome DecodeAnimationFrame(const PictureFile& file, int frame, Orientation turn, RowSink& sink, MemoryShare& share);

}  // namespace qelt::image::webp
