// TIFF pictures over libtiff: every page a frame, rows read as strips or bands of tiles.
#pragma once

#include "image/decode/FormatDecoder.h"

#include <cstring>

namespace qelt::image {

// Classic and big TIFF, either byte order: what TiffDecoder claims, known without libtiff.
inline bool IsTiffHead(const std::uint8_t* head, std::size_t length) {
    return length >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0 ||
                           std::memcmp(head, "II+\0", 4) == 0 || std::memcmp(head, "MM\0+", 4) == 0);
}

class TiffDecoder final : public FormatDecoder {
public:
    const char* Name() const override { return "TIFF"; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override { return IsTiffHead(head, length); }
    // A header whose first directory is at 0 holds no picture, known before the rest is read.
    std::string HeadProblem(const std::uint8_t* head, std::size_t length) const override;
    DecodeOutcome Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) override;
};

}  // namespace qelt::image
