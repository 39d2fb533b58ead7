// A frame of an animated WebP, as libwebp's animation decoder lays it on the canvas over the
// frames before it: the container read in one pass, the frames up to it composed once, in order,
// on one canvas, each costing its own pixels.
#pragma once

#include "image/decode/DecodeOutcome.h"
#include "image/decode/FormatDecoder.h"
#include "image/decode/PictureMemory.h"

#include <string>

namespace qelt::image::webp {

// Frame `frame` into `sink`; the outcome's Frames counted once the animation is parsed.
DecodeOutcome DecodeAnimationFrame(const PictureFile& file, int frame, Orientation turn, RowSink& sink,
                                   MemoryShare& share);

// Every frame in order into `sink`, each laid once over the ones before, as
// FormatDecoder::DecodeFrames promises.
DecodeOutcome DecodeAnimationFrames(const PictureFile& file, Orientation turn, RowSink& sink, MemoryShare& share,
                                    const FrameDone& done);

}  // namespace qelt::image::webp
