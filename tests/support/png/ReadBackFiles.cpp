/*
 * Hands the caller the decoder that MakeFilePictureDecoder builds, ownership included.
 */
#include "tests/support/png/ReadBack.h"

#include "image/decode/files/FilePictures.h"

namespace qelt::testing {

std::unique_ptr<image::PictureDecoder> ReadBackDecoder() { return image::MakeFilePictureDecoder(); }

}  // namespace qelt::testing
