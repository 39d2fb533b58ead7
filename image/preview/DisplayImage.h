// The display image of a run: the page buffer, the text last built for the text view, the picture path.
#pragma once

#include "protocol/ControllerProtocol.h"

#include <array>
#include <cstdint>
#include <string>

namespace qelt::image {

constexpr int ImageBytes = protocol::DisplayBytes;  // page image, DisplayBuffer(1) .. DisplayBuffer(1024)
constexpr int DisplayBufferLast = 1100;

// Indices 0..1100; 1..1024 hold the image (n = 1 + 128 * page + column, bit k = row 8 * page + k).
// Index 0 and 1025..1100 are never written.
using DisplayBuffer = std::array<std::uint8_t, DisplayBufferLast + 1>;

struct DisplayImage {
    DisplayBuffer Buffer{};
    std::string HexText;          // hex view or assembler listing, whichever was built last
    std::string PictureFileName;  // path last chosen in the Open dialog
};

}  // namespace qelt::image
