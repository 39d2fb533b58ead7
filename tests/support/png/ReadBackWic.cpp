/*
 * Backs ReadBackDecoder with WIC; link this definition or ReadBackFiles.cpp's, not both.
 */
#include "tests/support/png/ReadBack.h"

#include "image/decode/wic/WicPictureDecoder.h"

namespace qelt::testing {

std::unique_ptr<image::PictureDecoder> ReadBackDecoder() { return std::make_unique<image::WicPictureDecoder>(); }

}  // namespace qelt::testing
