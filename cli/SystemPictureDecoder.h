// The picture decoder of the system the program was built for: Qt's readers on Linux, WIC on Windows.
#pragma once

#include "image/PictureDecoder.h"

#include <memory>

namespace qelt::cli {

std::unique_ptr<image::PictureDecoder> SystemPictureDecoder();

}  // namespace qelt::cli
