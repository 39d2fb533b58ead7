/*
 * Supplies a new Qt picture decoder, owned by the caller, on each call.
 */
#include "cli/SystemPictureDecoder.h"

#include "image/qt/QtPictureDecoder.h"

namespace qelt::cli {

std::unique_ptr<image::PictureDecoder> SystemPictureDecoder() { return std::make_unique<image::QtPictureDecoder>(); }

}  // namespace qelt::cli
