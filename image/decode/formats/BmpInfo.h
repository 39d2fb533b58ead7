// A BMP's info header in any of its kinds (OS/2 1.x and 2.x, Windows 3 to V5), as BMP and ICO read it.
#pragma once

#include "image/decode/formats/FileBytes.h"

#include <cstdint>
#include <string>

namespace qelt::image::formats {

enum BmpCompression : std::uint32_t { BmpRgb = 0, BmpRle8 = 1, BmpRle4 = 2, BmpBitfields = 3 };

struct BmpInfo {
    std::uint32_t HeaderSize = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;  // as stored: negative for rows stored top-down
    int Planes = 1;
    int Bits = 0;
    std::uint32_t Compression = BmpRgb;
    std::uint32_t ColoursUsed = 0;
    // Red, green, blue, alpha masks held in the header itself (V2 and later).
    bool MasksInHeader = false;
    bool AlphaMaskInHeader = false;
    std::uint32_t Masks[4] = {0, 0, 0, 0};

    // OS/2 1.x palettes have three bytes an entry, every later kind four.
    int PaletteEntryBytes() const { return HeaderSize == 12 ? 3 : 4; }
};

// Reads the header at the reader's position; false with `error` set for a header of no known kind
// or one that ends early.
bool ReadBmpInfo(FileBytes& in, BmpInfo& info, std::string& error);

// Whether a header of `size` bytes is one BMP knows: 12, 16 to 64, 108 or more.
constexpr bool IsBmpInfoSize(std::uint32_t size) { return size == 12 || (size >= 16 && size <= 64) || size >= 108; }

}  // namespace qelt::image::formats
