// The picture decoder of the system the program was built for: the project's own format decoders
// on Linux, WIC on Windows.
#pragma once

#include "image/decode/PictureDecoder.h"

#include <memory>

namespace qelt::cli {

std::unique_ptr<image::PictureDecoder> SystemPictureDecoder();

}  // namespace qelt::cli
