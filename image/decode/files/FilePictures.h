// The product's picture decoder: every format this build reads, each by its own library or reader.
#pragma once

#include "image/decode/PictureDecoder.h"

#include <memory>

namespace qelt::image {

std::unique_ptr<PictureDecoder> MakeFilePictureDecoder();

}  // namespace qelt::image
