// Picture decoding through the Windows Imaging Component, with the tool's own size limits.
#pragma once

#include "image/decode/PictureDecoder.h"

namespace qelt::image {

// BMP, PNG, JPEG, GIF, TIFF and ICO, as the system's codecs read them. Paths are in
// the ANSI code page, as the window's dialog and the command line give them.
class WicPictureDecoder final : public PictureDecoder {
public:
    // The picture the way it is shown (EXIF turn applied), its rows decoded a band at a time and
    // handed to the sink as it wants them. A large JPEG comes back at 1/2, 1/4 or 1/8 of its size where the codec
    // offers that, still at least twice the preview's pixels each way.
    DecodeOutcome Decode(const std::string& path, int frame, RowSink& sink) override;
    // The frames from one open file: a GIF's laid once each, in order, on one screen.
    DecodeOutcome DecodeFrames(const std::string& path, RowSink& sink, const FrameDone& done) override;
};

}  // namespace qelt::image
