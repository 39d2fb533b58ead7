// The seam between the image pipeline and whatever decodes picture files into RGBA pixels.
#pragma once

#include "image/DecodedPicture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qelt::image {

struct DecodeResult {
    std::unique_ptr<DecodedPicture> Picture;  // null on failure
    std::string Error;                        // why it failed, for the user ("not a picture", ...)
    int Frames = 1;                           // frames in the file (GIF, TIFF...), once known
};

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // Frame `frame` (0 the first) of the picture; a frame past the last fails, with Frames set.
    virtual DecodeResult Load(const std::string& path, int frame = 0) = 0;
};

}  // namespace qelt::image
