/*
 * Supplies the picture decoder built on Windows Imaging Component, owned by the caller.
 */
#include "cli/SystemPictureDecoder.h"

#include "image/decode/wic/WicPictureDecoder.h"

namespace qelt::cli {

std::unique_ptr<image::PictureDecoder> SystemPictureDecoder() { return std::make_unique<image::WicPictureDecoder>(); }

}  // namespace qelt::cli
