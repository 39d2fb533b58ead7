// The picture decoder of this build's own files, to read the PNG writer's files back with.
#pragma once

#include "image/decode/PictureDecoder.h"

#include <memory>

namespace qelt::testing {

std::unique_ptr<image::PictureDecoder> ReadBackDecoder();

}  // namespace qelt::testing
