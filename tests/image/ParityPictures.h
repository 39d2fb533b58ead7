// BMP and PNG pictures made byte by byte, whose page images every picture decoder must agree on.
#pragma once

#include "tests/image/PngChunks.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qelt::image::testing {

// A whole picture file in memory. The name is also the key in the recorded pages, which are read
// as words split at blanks, so it must be unique and hold no blank.
struct ParityPicture {
    std::string Name;  // also the file name
    std::vector<std::uint8_t> Bytes;
};

namespace parity {

using Bytes = std::vector<std::uint8_t>;

// A fixed pseudo-random sequence, the same with every compiler and library.
class Sequence {
public:
    // Unsigned arithmetic wraps at 32 bits the same way everywhere. The low 8 bits of the state
    // are dropped because they repeat after short periods, and callers take small remainders such
    // as % 2 and % 4.
    std::uint32_t Next() {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }

private:
    // Every picture follows from this start value, so changing it makes the recorded page images
    // stale.
    std::uint32_t state_ = 20070484;
};

// A colour close to the threshold 10000 (red + 256 green + 65536 blue), so that a decoder that is
// one off in any channel flips dots: green 37 to 40, blue mostly 0.
inline void NearThreshold(Sequence& s, std::uint8_t* rgb) {
    // With blue 0, green 39 gives 9984 plus red: red 15 makes 9999 and red 16 makes 10000. Three
    // values are drawn per colour, in the order red, green, blue, and that order is part of the
    // fixed sequence.
    rgb[0] = s.Byte();
    rgb[1] = static_cast<std::uint8_t>(37 + s.Next() % 4);
    rgb[2] = s.Next() % 8 == 0 ? 1 : 0;
}

// Lowest byte first: 2835 is 0x0B13 and goes out as 13 0B 00 00. With a size of 2 the upper half
// is dropped.
inline void Le(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void Be(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A BMP with a 40-byte info header. `pixels` gives each row's packed pixel bytes from the top;
// a negative height stores the rows top-down.
inline Bytes Bmp(int width, int height, int bits, const Bytes& palette, const std::vector<Bytes>& rows) {
    // BMP rows are padded to a multiple of 4 bytes. A 24-bit row of 173 pixels has 519 bytes and
    // takes 520.
    const auto rowBytes = static_cast<std::uint32_t>((width * bits + 31) / 32 * 4);
    const auto count = static_cast<std::uint32_t>(std::abs(height));
    // The pixels start after the 14-byte file header, the info header and the palette: at 54
    // without a palette, at 1078 with 256 entries of 4 bytes.
    const auto offset = static_cast<std::uint32_t>(14 + 40 + palette.size());
    Bytes out = {'B', 'M'};
    Le(out, offset + rowBytes * count, 4);
    Le(out, 0, 4);
    Le(out, offset, 4);
    Le(out, 40, 4);
    Le(out, static_cast<std::uint32_t>(width), 4);
    // The cast keeps a negative height as two's complement, so -70 is written as 0xFFFFFFBA and a
    // reader sees the sign that marks top-down rows.
    Le(out, static_cast<std::uint32_t>(height), 4);
    Le(out, 1, 2);
    Le(out, static_cast<std::uint32_t>(bits), 2);
    Le(out, 0, 4);  // BI_RGB
    Le(out, rowBytes * count, 4);
    Le(out, 2835, 4);
    Le(out, 2835, 4);
    Le(out, static_cast<std::uint32_t>(palette.size() / 4), 4);
    Le(out, 0, 4);
    out.insert(out.end(), palette.begin(), palette.end());
    for (std::uint32_t i = 0; i < count; ++i) {
        // `rows` always runs from the top, so for a positive height the last one is written first.
        // It must hold at least `count` rows.
        const Bytes& row = rows[height > 0 ? count - 1 - i : i];
        out.insert(out.end(), row.begin(), row.end());
        // A row longer than `rowBytes` would make this unsigned difference wrap, so callers must
        // pack each row to the given width and depth.
        out.resize(out.size() + (rowBytes - row.size()), 0);
    }
    return out;
}

inline Bytes BmpTrueColour(int width, int height, int bits, Sequence& s) {
    // The height may be negative here, and only its size says how many rows to make.
    std::vector<Bytes> rows(static_cast<std::size_t>(std::abs(height)));
    for (Bytes& row : rows) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t rgb[3];
            NearThreshold(s, rgb);
            // BMP stores blue, green, red, the reverse of the order the colour was made in.
            row.insert(row.end(), {rgb[2], rgb[1], rgb[0]});
            if (bits == 32) row.push_back(0);  // BI_RGB: the fourth byte is unused
        }
    }
    return Bmp(width, height, bits, {}, rows);
}

inline Bytes BmpIndexed(int width, int height, int bits, Sequence& s) {
    const int colours = 1 << bits;
    Bytes palette;
    for (int i = 0; i < colours; ++i) {
        std::uint8_t rgb[3];
        NearThreshold(s, rgb);
        palette.insert(palette.end(), {rgb[2], rgb[1], rgb[0], 0});
    }
    std::vector<Bytes> rows(static_cast<std::size_t>(height));
    for (Bytes& row : rows) {
        // Rounded up to whole bytes: 33 pixels of 4 bits need 17. The zero fill matters, since the
        // indices are merged in with OR.
        row.assign(static_cast<std::size_t>((width * bits + 7) / 8), 0);
        for (int x = 0; x < width; ++x) {
            const auto index = static_cast<std::uint8_t>(s.Next() % static_cast<std::uint32_t>(colours));
            const int bit = x * bits;
            // The leftmost pixel takes the highest bits. At 4 bits, pixel 2 starts at bit 8 and is
            // shifted by 4 into the top of byte 1; pixel 3 is shifted by 0 into its lower half.
            row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
        }
    }
    return Bmp(width, height, bits, palette, rows);
}

// Picks whichever of left, up and corner lies nearest to left + up - corner, with ties going in
// that order. For 50, 60 and 40 the estimate is 70, and up wins with a distance of 10.
inline std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A PNG of 8-bit samples whose rows use each of the five filters in turn.
inline Bytes Png(int width, int height, std::uint8_t colourType, int channels, const std::vector<Bytes>& rows,
                 const Bytes& palette = {}, const Bytes& transparency = {}) {
    Bytes raw;
    const auto stride = static_cast<std::size_t>(width * channels);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const std::uint8_t filter = static_cast<std::uint8_t>(y % 5);
        // Every row in the stream starts with its filter number, so it takes `stride` + 1 bytes.
        raw.push_back(filter);
        for (std::size_t i = 0; i < stride; ++i) {
            // Filters look back a whole pixel, not a byte, and use the original samples, which the
            // decoder has restored by then. Neighbours outside the picture count as 0.
            const int left =
                i >= static_cast<std::size_t>(channels) ? rows[y][i - static_cast<std::size_t>(channels)] : 0;
            const int up = y > 0 ? rows[y - 1][i] : 0;
            const int corner = (y > 0 && i >= static_cast<std::size_t>(channels))
                                   ? rows[y - 1][i - static_cast<std::size_t>(channels)]
                                   : 0;
            const int predicted = filter == 1   ? left
                                  : filter == 2 ? up
                                  : filter == 3 ? (left + up) / 2
                                  : filter == 4 ? Paeth(left, up, corner)
                                                : 0;
            // The difference is kept modulo 256: sample 3 with prediction 10 is stored as 249, and
            // adding 10 back wraps to 3.
            raw.push_back(static_cast<std::uint8_t>(rows[y][i] - predicted));
        }
    }
    Bytes header;
    Be(header, static_cast<std::uint32_t>(width));
    Be(header, static_cast<std::uint32_t>(height));
    // Bit depth 8 and the colour type, then the standard compression and filter methods and no
    // interlacing.
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    pngtest::PutPngChunk(png, "IHDR", header);
    // PNG wants the palette before the transparency, and both before the pixel data.
    if (!palette.empty()) pngtest::PutPngChunk(png, "PLTE", palette);
    if (!transparency.empty()) pngtest::PutPngChunk(png, "tRNS", transparency);
    pngtest::PutPngChunk(png, "IDAT", pngtest::ZlibStored(raw));
    pngtest::PutPngChunk(png, "IEND", {});
    return png;
}

// Rows of `channels` samples a pixel, each pixel made by `pixel`.
template <typename Pixel>
inline std::vector<Bytes> Rows(int width, int height, int channels, Pixel&& pixel) {
    std::vector<Bytes> rows(static_cast<std::size_t>(height), Bytes(static_cast<std::size_t>(width * channels)));
    // Pixels are made left to right and top to bottom, which fixes the order in which a drawing
    // `pixel` uses up the sequence.
    for (Bytes& row : rows)
        for (int x = 0; x < width; ++x) pixel(&row[static_cast<std::size_t>(x * channels)]);
    return rows;
}

}  // namespace parity

// Stretched up and squeezed, every bit depth and row order of BMP a decoder meets, every PNG
// colour type with and without transparency; colours sit at the threshold, alpha in steps.
inline std::vector<ParityPicture> ParityPictures() {
    using namespace parity;
    // All pictures draw from this one sequence, so adding, removing or reordering one changes
    // every later picture and its recorded page.
    Sequence s;
    const std::uint8_t alphas[] = {0, 1, 64, 128, 200, 254, 255};
    // About half the pixels are opaque at once; the others take a second draw from the seven
    // steps.
    const auto alpha = [&] { return s.Next() % 2 ? std::uint8_t{255} : alphas[s.Next() % 7]; };
    std::vector<ParityPicture> pictures;
    pictures.push_back({"bmp-24-bottom-up-173x59.bmp", BmpTrueColour(173, 59, 24, s)});
    pictures.push_back({"bmp-24-top-down-130x-70.bmp", BmpTrueColour(130, -70, 24, s)});
    pictures.push_back({"bmp-32-200x90.bmp", BmpTrueColour(200, 90, 32, s)});
    pictures.push_back({"bmp-8-palette-64x32.bmp", BmpIndexed(64, 32, 8, s)});
    // An odd width at 4 bits ends each row in half a byte, followed by 3 bytes of padding.
    pictures.push_back({"bmp-4-palette-33x17.bmp", BmpIndexed(33, 17, 4, s)});
    pictures.push_back({"bmp-1-palette-50x21.bmp", BmpIndexed(50, 21, 1, s)});
    pictures.push_back(
        {"png-rgb-1280x64.png", Png(1280, 64, 2, 3, Rows(1280, 64, 3, [&](std::uint8_t* p) { NearThreshold(s, p); }))});
    pictures.push_back({"png-rgba-100x50.png", Png(100, 50, 6, 4, Rows(100, 50, 4, [&](std::uint8_t* p) {
                                                       NearThreshold(s, p);
                                                       // About a third of the pixels keep only red, at most
                                                       // 255 and so far below the threshold.
                                                       if (s.Next() % 3 == 0) p[2] = 0, p[1] = 0;
                                                       p[3] = alpha();
                                                   }))});
    pictures.push_back({"png-grey-37x23.png", Png(37, 23, 0, 1, Rows(37, 23, 1, [&](std::uint8_t* p) {
                                                      // Spread over three channels, grey 1 already counts
                                                      // 65793, so only level 0 lies below the threshold.
                                                      const std::uint8_t levels[] = {0, 1, 128, 255};
                                                      *p = levels[s.Next() % 4];
                                                  }))});
    pictures.push_back({"png-grey-alpha-20x30.png", Png(20, 30, 4, 2, Rows(20, 30, 2, [&](std::uint8_t* p) {
                                                            p[0] = s.Next() % 2 ? 0 : 255;
                                                            p[1] = alpha();
                                                        }))});
    Bytes palette;
    Bytes transparency;
    for (int i = 0; i < 16; ++i) {
        std::uint8_t rgb[3];
        NearThreshold(s, rgb);
        // PNG palettes hold red, green, blue with no fourth byte; the alpha of each entry goes
        // into the separate table.
        palette.insert(palette.end(), rgb, rgb + 3);
        transparency.push_back(alpha());
    }
    pictures.push_back(
        {"png-palette-transparent-40x40.png",
         Png(40, 40, 3, 1, Rows(40, 40, 1, [&](std::uint8_t* p) { *p = static_cast<std::uint8_t>(s.Next() % 16); }),
             palette, transparency)});
    return pictures;
}

}  // namespace qelt::image::testing
