/*
 * Turns stored BMP pixels into RGBA bytes by one of two paths. For indices of up to 8 bits,
 * ReadBmpPalette fills a table in which IndexedRow looks up each pixel. For deeper pixels,
 * BmpChannels::Set turns the masks into shifts and scales, which Row then applies. Each set-up
 * step must succeed before its row function runs, because the row functions check nothing
 * themselves.
 */
#include "image/decode/formats/BmpPixels.h"

#include <bit>

namespace qelt::image::formats {

bool ReadBmpPalette(FileBytes& in, int count, int entryBytes, int bits, BmpPalette& palette) {
    // All 256 slots are filled first, so an index past the file's entries still finds an opaque
    // colour.
    for (std::size_t i = 0; i < 256; ++i) {
        palette.Rgba[4 * i + 0] = palette.Rgba[4 * i + 1] = palette.Rgba[4 * i + 2] = 0;
        palette.Rgba[4 * i + 3] = 255;
    }
    // Qt gives a one-colour 1-bit picture white for its second colour.
    if (bits == 1 && count == 1) palette.Rgba[4] = palette.Rgba[5] = palette.Rgba[6] = 255;
    palette.Count = count;
    for (int i = 0; i < count; ++i) {
        std::uint8_t entry[4];
        if (!in.Read(entry, static_cast<std::size_t>(entryBytes))) return false;
        // Entries past 256 are still read, which leaves the reader just after the palette.
        if (i >= 256) continue;
        std::uint8_t* to = &palette.Rgba[4 * static_cast<std::size_t>(i)];
        to[0] = entry[2];
        to[1] = entry[1];
        to[2] = entry[0];
        to[3] = 255;  // the fourth byte is reserved, never alpha
    }
    return true;
}

void IndexedRow(const std::uint8_t* packed, int bits, int width, const BmpPalette& palette, std::uint8_t* rgba) {
    const int perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
        const unsigned byte = packed[x / perByte];
        // The leftmost pixel sits in the high bits: with 4 bits a pixel, x = 0 gives shift 4 and x
        // = 1 gives shift 0.
        const int shift = 8 - bits * (x % perByte + 1);
        const std::uint8_t* colour = &palette.Rgba[4 * ((byte >> shift) & mask)];
        std::uint8_t* to = rgba + 4 * static_cast<std::size_t>(x);
        to[0] = colour[0];
        to[1] = colour[1];
        to[2] = colour[2];
        to[3] = colour[3];
    }
}

BmpChannels::Channel BmpChannels::Field(std::uint32_t mask) {
    Channel c;
    c.Mask = mask;
    // An empty mask would count 32 zero bits, and shifting a 32-bit value by 32 is undefined, so
    // it gets shift 0. For 0x7C00 the shift is 10, the largest value 31 and the scale 8.
    c.Shift = mask == 0 ? 0 : std::countr_zero(mask);
    const std::uint32_t largest = mask >> c.Shift;
    if (largest <= 255) {
        // Qt's scale: 5 bits become 0 to 248, 6 bits 0 to 252, never the full range.
        c.Scale = 256 / (largest + 1);
    } else {
        // A 10-bit field has a largest value of 1023 and loses 2 bits, so 1023 becomes 255.
        c.Down = std::bit_width(largest) - 8;
    }
    return c;
}

bool BmpChannels::Set(const BmpInfo& info, const std::uint32_t masks[4]) {
    // These defaults serve 24 and 32-bit pixels, stored blue first.
    std::uint32_t red = 0x00FF0000, green = 0x0000FF00, blue = 0x000000FF, alpha = 0;
    if (info.Compression == BmpBitfields) {
        red = masks[0];
        green = masks[1];
        blue = masks[2];
        alpha = info.AlphaMaskInHeader ? masks[3] : 0;
    } else if (info.Bits == 16) {
        red = 0x7C00;
        green = 0x03E0;
        blue = 0x001F;
    } else if (info.Bits == 32 && info.AlphaMaskInHeader && masks[3] == 0xFF000000u) {
        // A V4 or V5 header that names the fourth byte alpha makes it alpha even without bit fields.
        alpha = masks[3];
    }
    for (const std::uint32_t m : {red, green, blue, alpha})
        if (m == 0xFFFFFFFFu) return false;
    channels_ = {Field(red), Field(green), Field(blue), Field(alpha)};
    alpha_ = alpha != 0;
    return true;
}

void BmpChannels::Row(const std::uint8_t* packed, int bits, int width, std::uint8_t* rgba) const {
    const int bytes = bits / 8;
    for (int x = 0; x < width; ++x, packed += bytes, rgba += 4) {
        std::uint32_t pixel = std::uint32_t{packed[0]} | std::uint32_t{packed[1]} << 8;
        if (bytes > 2) pixel |= std::uint32_t{packed[2]} << 16;
        if (bytes > 3) pixel |= std::uint32_t{packed[3]} << 24;
        rgba[0] = channels_[0].Of(pixel);
        rgba[1] = channels_[1].Of(pixel);
        rgba[2] = channels_[2].Of(pixel);
        // Without an alpha mask the channel would read 0, fully transparent, so 255 is written
        // instead.
        rgba[3] = alpha_ ? channels_[3].Of(pixel) : 255;
    }
}

}  // namespace qelt::image::formats
