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

}  // namespace qelt::cli
