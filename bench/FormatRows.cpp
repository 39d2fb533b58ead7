// qelt_format_rows: times our BMP, ICO, PNM or XBM reader on one file and says the most picture
// memory it took; with --make DIR, writes the 24 MP and hostile files it is measured on.
#include "bench/RowsTool.h"
#include "image/decode/formats/BmpDecoder.h"
#include "image/decode/formats/IcoDecoder.h"
#include "image/decode/formats/PnmDecoder.h"
#include "image/decode/formats/XbmDecoder.h"
#include "image/decode/png/PngDecoder.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qelt;
using Bytes = std::vector<std::uint8_t>;

// Appends the low `size` bytes of `value`, least significant first, as BMP and ICO store their
// numbers: 40 with size 4 becomes 40, 0, 0, 0. Bits above `size` bytes are dropped.
void Le(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A BMP header of 40 bytes; `palette` entries of grey follow for up to 8 bits.
Bytes BmpHead(int width, int height, int bits, std::uint32_t compression, std::uint32_t dataBytes) {
    const std::uint32_t colours = bits <= 8 ? 1u << bits : 0;
    // Where the pixels start: 14 + 40 = 54 bytes in for 24 bits, and 54 + 4 * 256 = 1078 for 8
    // bits, past the palette.
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    Bytes out = {'B', 'M'};
    // The pixel data is counted here but not appended. The caller adds `dataBytes` bytes after the
    // header, or passes a size that suits a file cut short on purpose.
    Le(out, offset + dataBytes, 4);
    Le(out, 0, 4);
    Le(out, offset, 4);
    for (const std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        Le(out, v, 4);
    Le(out, 1, 2);
    Le(out, static_cast<std::uint32_t>(bits), 2);
    for (const std::uint32_t v : {compression, dataBytes, 2835u, 2835u, colours, 0u}) Le(out, v, 4);
    // Entry i is the grey (i, i, i), so a pixel's index is also its brightness and Shade's value
    // can be written as an index.
    for (std::uint32_t i = 0; i < colours; ++i)
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0});
    return out;
}

// A smooth, photo-like value at (x, y).
std::uint8_t Shade(int x, int y, int c) {
    // The mask wraps the sum into a byte. At (100, 50) with c = 0 it is 300 + 250 + (5000 >> 7 =
    // 39) = 589, which leaves 77.
    return static_cast<std::uint8_t>((x * (3 + c) + y * (5 - c) + (x * y >> 7)) & 0xFF);
}

void Write(const std::string& path, const Bytes& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the size is printed. It replaces an existing file but does not create a directory, so `dir`
    // has to exist.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

void Make(const std::string& dir) {
    const int w = 6000, h = 4000;
    {
        // A BMP row is padded to a multiple of four bytes. 6000 * 3 = 18000 already is one, so the
        // loops below write no padding; another width could need it.
        Bytes file = BmpHead(w, h, 24, 0, static_cast<std::uint32_t>(w * 3 * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) file.push_back(Shade(x, y, c));
        Write(dir + "/photo-24mp.bmp", file);
    }
    {
        Bytes runs;
        for (int y = 0; y < h; ++y) {
            // A run is a count byte and a palette index. 200 fits the byte and divides 6000, so 30
            // runs fill a row exactly.
            for (int x = 0; x < w; x += 200) runs.insert(runs.end(), {200, Shade(x, y, 0)});
            runs.insert(runs.end(), {0, 0});
        }
        // Turns the last row's end-of-line mark 0, 0 into the end-of-bitmap mark 0, 1.
        runs.back() = 1;
        Bytes file = BmpHead(w, h, 8, 1, static_cast<std::uint32_t>(runs.size()));
        file.insert(file.end(), runs.begin(), runs.end());
        Write(dir + "/photo-24mp-rle8.bmp", file);
    }
    {
        const std::string head = "P6\n6000 4000\n255\n";
        Bytes file(head.begin(), head.end());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) file.push_back(Shade(x, y, c));
        Write(dir + "/photo-24mp.ppm", file);
    }
    {
        std::string text = "P2\n2000 1500\n255\n";
        for (int y = 0; y < 1500; ++y) {
            // Sixteen numbers of up to three digits with their separators take at most 64
            // characters, within the 70 a plain PNM line should keep to. 2000 is a multiple of 16,
            // so every row also ends its line.
            for (int x = 0; x < 2000; ++x) text += std::to_string(Shade(x, y, 1)) + (x % 16 == 15 ? "\n" : " ");
        }
        Write(dir + "/plain-3mp.pgm", Bytes(text.begin(), text.end()));
    }
    {
        std::string text =
            "#define photo_width 6000\n#define photo_height 4000\nstatic unsigned char photo_bits[] = {\n";
        char number[8];
        // A row is 6000 / 8 = 750 bytes, eight pixels to a byte, so i % 750 is the byte's column
        // and i / 750 its row.
        for (int i = 0; i < 750 * h; ++i) {
            std::snprintf(number, sizeof number, "0x%02x,", Shade(i % 750, i / 750, 2));
            text += number;
            if (i % 12 == 11) text += '\n';
        }
        // The 3,000,000 bytes divide evenly into lines of twelve, so the last character is a
        // newline and the brace replaces that. The comma before it stays, as a C initialiser
        // allows.
        text.back() = '}';
        text += ";\n";
        Write(dir + "/photo-24mp.xbm", Bytes(text.begin(), text.end()));
    }
    {
        // One 40-byte bitmap header that 65535 directory entries all point at.
        Bytes file;
        Le(file, 0, 2);
        Le(file, 1, 2);
        Le(file, 65535, 2);
        // The offset just past the directory, 6 + 16 * 65535 = 1,048,566, where the shared bitmap
        // begins. It must match the bytes written before the bitmap.
        const std::uint32_t at = 6 + 16 * 65535;
        for (int i = 0; i < 65535; ++i) {
            // A width and height of 0 in a directory entry mean 256.
            file.insert(file.end(), {0, 0, 0, 0});
            Le(file, 1, 2);
            Le(file, 32, 2);
            Le(file, 40 + 256 * 256 * 4, 4);
            Le(file, at, 4);
        }
        // An icon's bitmap header gives twice the picture's height, for the colour rows and the
        // mask, hence 512 for 256 rows.
        for (const std::uint32_t v : {40u, 256u, 512u}) Le(file, v, 4);
        Le(file, 1, 2);
        Le(file, 32, 2);
        for (int i = 0; i < 6; ++i) Le(file, 0, 4);
        for (int i = 0; i < 256 * 256; ++i) file.insert(file.end(), {10, 20, 30, 128});
        Write(dir + "/icon-65535-entries.ico", file);
    }
    // 120 MP claims in files of a few bytes.
    Write(dir + "/claims-120mp.bmp", BmpHead(12000, 10000, 24, 0, 0));
    Bytes rle = BmpHead(12000, 10000, 8, 1, 2);
    // The end-of-bitmap mark comes at once, so the data sets no pixel of the size claimed.
    rle.insert(rle.end(), {0, 1});
    Write(dir + "/claims-120mp-rle8.bmp", rle);
    // A single row 40 million pixels wide, whose row buffers alone would pass 32 MB.
    Bytes wide = BmpHead(40'000'000, 1, 8, 1, 2);
    wide.insert(wide.end(), {0, 1});
    Write(dir + "/claims-40m-wide-rle8.bmp", wide);
    const std::string widePbm = "P1\n40000000 1\n0 1 0";
    Write(dir + "/claims-40m-wide-plain.pbm", Bytes(widePbm.begin(), widePbm.end()));
    const std::string wideXbm = "#define a_width 40000000\n#define a_height 1\nstatic char a_bits[] = {0x01};\n";
    Write(dir + "/claims-40m-wide.xbm", Bytes(wideXbm.begin(), wideXbm.end()));
    const std::string ppm = "P6\n12000 10000\n255\n\x01\x02\x03";
    Write(dir + "/claims-120mp.ppm", Bytes(ppm.begin(), ppm.end()));
    const std::string pbm = "P1\n12000 10000\n0 1 0";
    Write(dir + "/claims-120mp-plain.pbm", Bytes(pbm.begin(), pbm.end()));
    const std::string xbm = "#define a_width 12000\n#define a_height 10000\nstatic char a_bits[] = {0x01};\n";
    Write(dir + "/claims-120mp.xbm", Bytes(xbm.begin(), xbm.end()));
}

}  // namespace

int main(int argc, char** argv) {
    image::PngDecoder png;
    image::formats::BmpDecoder bmp;
    // `png` is declared before `ico`, which holds a pointer to it, so it is destroyed after it.
    image::formats::IcoDecoder ico(&png);
    image::formats::PnmDecoder pnm;
    image::formats::XbmDecoder xbm;
    return qelt::bench::RunRowsTool("qelt_format_rows", argc, argv, Make, {&bmp, &ico, &pnm, &xbm});
}
