// The page image of a picture that a command names, through the preparation the window shares.
#pragma once

#include "cli/PictureOptions.h"
#include "image/decode/PictureDecoder.h"
#include "image/prepare/PreparePage.h"

#include <string>

namespace qelt::cli {

// Frame `frame` of `path` made as `choice` says; `path` "-" reads standard input (once: later
// calls get what the first one read).
image::PreparedPage MakePageImage(image::PictureDecoder& decoder, const std::string& path, int frame,
                                  const PictureChoice& choice);

// Whether the file `path` holds a page image as convert writes one (1024 raw bytes or their 2048
// hex digits) rather than a picture.
bool IsPageImageFile(const std::string& path);

// Every frame of `path` made as `choice` says (its frame aside), in one decode.
image::PreparedFrames MakeFrames(image::PictureDecoder& decoder, const std::string& path, const PictureChoice& choice);

}  // namespace qelt::cli
