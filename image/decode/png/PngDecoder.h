// The PNG decoder over libpng: stored rows one at a time, widened to RGBA as Qt's reader shows them.
#pragma once

#include "image/decode/FormatDecoder.h"

namespace qelt::image {

// Reads only the chunks that decide the pixels (IHDR, PLTE, tRNS, IDAT, IEND); every other chunk,
// text and colour profiles among them, is passed over unread, so none costs memory. What libpng
// calls an error refuses the file; what it only warns about (damaged ancillary chunks, extra
// compressed data, data after IEND) it decodes through, and so does this decoder. A file that ends
// after its image data is whole (every row inflated, the zlib stream ended) but before IEND is
// shown: its pixels are all there, as viewers show them. A side beyond 1000000 pixels is refused,
// as libpng and Qt's reader refuse it by default: libpng's time goes with the number of rows,
// however narrow they are.
class PngDecoder final : public OneFrameDecoder {
public:
    const char* Name() const override { return "PNG"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override;
    // IHDR right after the signature, 13 bytes long, and the size it claims within the limits.
    std::string HeadProblem(const std::uint8_t* head, std::size_t length) const override;

private:
    DecodeOutcome DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) override;
};

}  // namespace qelt::image
