// PNG files written by libpng for the decoder's tests: any colour type, bit depth, palette, tRNS
// and interlace, with samples drawn from a fixed sequence.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qelt::pngtest {

struct PngPicture {
    int Width = 1;
    int Height = 1;
    int ColourType = PNG_COLOR_TYPE_RGB;
    int BitDepth = 8;
    bool Interlaced = false;
    int PaletteEntries = 0;            // palette pictures; indices run up to the bit depth's range
    std::vector<std::uint8_t> Alphas;  // the tRNS of a palette picture
    std::optional<png_color_16> Key;   // the tRNS of a grey or truecolour picture
    bool ColourChunks = false;         // gAMA, cHRM, sBIT and bKGD besides
    bool Srgb = false;                 // an sRGB chunk besides
    std::uint32_t Seed = 1;
};

inline int ChannelsOf(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

// The stored (unfiltered, packed) rows: every sample from the sequence, a quarter of the pixels
// of a keyed picture set to the key so that transparency shows.
inline std::vector<std::vector<std::uint8_t>> StoredRows(const PngPicture& p) {
    std::uint32_t state = p.Seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    const int channels = ChannelsOf(p.ColourType);
    const std::uint32_t levels = 1u << p.BitDepth;
    const std::size_t rowBytes = (static_cast<std::size_t>(p.Width) * channels * p.BitDepth + 7) / 8;
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(p.Height),
                                                std::vector<std::uint8_t>(rowBytes, 0));
    for (auto& row : rows) {
        std::size_t bit = 0;
        for (int x = 0; x < p.Width; ++x) {
            const bool keyed = p.Key.has_value() && next() % 4 == 0;
            for (int c = 0; c < channels; ++c) {
                std::uint32_t v = next() % levels;
                if (keyed) v = channels == 1 ? p.Key->gray : c == 0 ? p.Key->red : c == 1 ? p.Key->green : p.Key->blue;
                if (p.BitDepth == 16) {
                    row[bit / 8] = static_cast<std::uint8_t>(v >> 8);
                    row[bit / 8 + 1] = static_cast<std::uint8_t>(v);
                } else {
                    row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - p.BitDepth - bit % 8));
                }
                bit += static_cast<std::size_t>(p.BitDepth);
            }
        }
    }
    return rows;
}

inline std::vector<std::uint8_t> EncodePng(const PngPicture& p) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<std::uint8_t>> rows = StoredRows(p);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the test picture");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp s, png_bytep data, std::size_t length) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(s));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.Width), static_cast<png_uint_32>(p.Height), p.BitDepth,
                 p.ColourType, p.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    std::vector<png_color> palette;
    if (p.ColourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < p.PaletteEntries; ++i)
            palette.push_back({static_cast<png_byte>(i * 37 + 11), static_cast<png_byte>(i * 91 + 3),
                               static_cast<png_byte>(255 - i * 13)});
        png_set_PLTE(png, info, palette.data(), p.PaletteEntries);
        // Some pictures hold indices past their palette on purpose.
        png_set_check_for_invalid_index(png, 0);
        if (!p.Alphas.empty()) png_set_tRNS(png, info, p.Alphas.data(), static_cast<int>(p.Alphas.size()), nullptr);
    } else if (p.Key) {
        png_color_16 key = *p.Key;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (p.ColourChunks) {
        png_set_gAMA(png, info, 0.8);
        png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
        png_color_8 bits{};
        bits.red = bits.green = bits.blue = bits.gray = bits.alpha =
            static_cast<png_byte>(p.BitDepth > 8 ? 10 : p.BitDepth);
        if (p.ColourType == PNG_COLOR_TYPE_PALETTE) bits.red = bits.green = bits.blue = 8;
        png_set_sBIT(png, info, &bits);
        png_color_16 background{};
        png_set_bKGD(png, info, &background);
    }
    if (p.Srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace qelt::pngtest
