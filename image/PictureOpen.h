// Loading a picture file into the preview, the same way for the window and the command line.
#pragma once

#include "image/PictureDecoder.h"
#include "image/Preview.h"

#include <string>

namespace qelt::image {

// Loads `path`; on success clears the preview and stretches the picture over all 128 x 64 units.
// On failure the preview is unchanged and `error` says why. Returns success.
bool OpenPictureIntoPreview(PictureDecoder& decoder, const std::string& path, Preview& preview, std::string& error);

}  // namespace qelt::image
