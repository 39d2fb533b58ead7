// A BMP's stored pixels made RGBA: palettes and packed indices, and the colour masks of 16 and 32 bits.
#pragma once

#include "image/decode/formats/BmpInfo.h"
#include "image/decode/formats/FileBytes.h"

#include <array>
#include <cstdint>

namespace qelt::image::formats {

// Up to 256 colours; indices past the file's entries are opaque black, as Qt shows them.
struct BmpPalette {
    std::array<std::uint8_t, 256 * 4> Rgba{};
    int Count = 0;
};

// `count` entries of `entryBytes` (3 or 4: blue, green, red, unused) from the reader's position.
// A two-colour picture with a single entry shows its index 1 white.
bool ReadBmpPalette(FileBytes& in, int count, int entryBytes, int bits, BmpPalette& palette);

// A row of `width` packed 1, 4 or 8-bit indices, leftmost in the high bits, as RGBA.
void IndexedRow(const std::uint8_t* packed, int bits, int width, const BmpPalette& palette, std::uint8_t* rgba);

// How 16, 24 and 32-bit pixels hold their channels: the masks of BI_BITFIELDS, else the fixed
// layouts (5-5-5 for 16 bits, bytes for 24 and 32).
class BmpChannels {
public:
    // False for masks this reader does not take (one covering every bit).
    bool Set(const BmpInfo& info, const std::uint32_t masks[4]);
    // A row of `width` pixels of `bits` (16, 24 or 32) as RGBA.
    void Row(const std::uint8_t* packed, int bits, int width, std::uint8_t* rgba) const;

private:
    struct Channel {
        std::uint32_t Mask = 0;
        int Shift = 0;
        std::uint32_t Scale = 1;  // a field of up to 8 bits is multiplied by 256 / (its largest value + 1)
        int Down = 0;             // a wider field keeps its top 8 bits
        std::uint8_t Of(std::uint32_t pixel) const {
            const std::uint32_t v = (pixel & Mask) >> Shift;
            return static_cast<std::uint8_t>(Down > 0 ? v >> Down : v * Scale);
        }
    };
    static Channel Field(std::uint32_t mask);

    std::array<Channel, 4> channels_{};
    bool alpha_ = false;
};

}  // namespace qelt::image::formats
