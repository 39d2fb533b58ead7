// A TIFF row's samples as straight RGBA, with the rounding viewers on Qt give them today.
#pragma once

#include <array>
#include <cstdint>

namespace qelt::image::tiff {

// How a row's samples turn into colours.
enum class SampleColours {
    BlackOnWhite1,  // 1 bit, 0 is white
    WhiteOnBlack1,  // 1 bit, 0 is black
    Grey8,
    Grey16,
    Indexed8,  // 8 bits through Palette
    Rgb8,      // 3 or more samples of 8 bits; Alpha says what the fourth is
    Rgb16,     // the same with 16 bits
};

// What a fourth sample means.
enum class AlphaKind {
    None,           // no alpha: opaque
    Straight,       // not premultiplied, and kept as stored
    Premultiplied,  // stored premultiplied
    Unassociated,   // stored straight, but premultiplied and back again as libtiff's reader and Qt do
};

struct RowColours {
    SampleColours Kind = SampleColours::Grey8;
    AlphaKind Alpha = AlphaKind::None;
    int Samples = 1;
    std::array<std::uint32_t, 256> Palette{};  // R | G << 8 | B << 16, opaque
};

// `width` pixels of `samples` (16-bit samples in the machine's order) into `rgba`.
void ColourRow(const RowColours& colours, const std::uint8_t* samples, std::uint32_t width, std::uint8_t* rgba);

// Libtiff's premultiplication of an 8-bit value by an alpha.
std::uint8_t Premultiply8(std::uint8_t value, std::uint8_t alpha);
// A premultiplied 8-bit pixel made straight, as Qt converts it: on x86 in single floats over the
// processor's approximate reciprocal, so the same halves round the same way; a colour brighter
// than its alpha saturates as Qt's packing does.
void Unpremultiply8(std::uint8_t* rgba);
// The same at 16 bits, as Qt makes 16-bit pixels straight before it narrows them.
void Unpremultiply16(std::uint16_t* rgba);
// A 16-bit value as 8 bits, rounded to the nearest.
constexpr std::uint8_t Narrow16(std::uint32_t v) {
    return static_cast<std::uint8_t>((v + 128 - ((v + 128) >> 8)) >> 8);
}

}  // namespace qelt::image::tiff
