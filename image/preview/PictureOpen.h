// Loading a picture file into the preview, the same way for the window and the command line.
#pragma once

#include "image/decode/PictureDecoder.h"
#include "image/preview/Preview.h"

#include <string>

namespace qelt::image {

// Loads `path`; on success the preview is cleared and shows the picture stretched over all
// 128 x 64 units. On failure the preview is unchanged and `error` says why. Returns success.
bool OpenPictureIntoPreview(PictureDecoder& decoder, const std::string& path, Preview& preview, std::string& error);

// The same for frame `frame`, with what the decoder reported (a decode that delivered too few rows
// is a failure here).
DecodeOutcome DecodeIntoPreview(PictureDecoder& decoder, const std::string& path, int frame, Preview& preview);

// The text for a decode that reported success but left rows the sink needed undelivered.
std::string UndeliveredRowsText();

}  // namespace qelt::image
