/*
 * Supplies the file picture decoder as this build's SystemPictureDecoder, owned by the caller.
 */
#include "cli/SystemPictureDecoder.h"

#include "image/decode/files/FilePictures.h"

namespace qelt::cli {

std::unique_ptr<image::PictureDecoder> SystemPictureDecoder() { return image::MakeFilePictureDecoder(); }

}  // namespace qelt::cli
