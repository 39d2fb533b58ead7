// qelt_png_rows: times the PNG decoder on one file and says the most picture memory it took; with
// --make DIR, writes the hostile PNGs and a 24 MP photo-like PNG it is measured on.
#include "bench/RowsTool.h"
#include "image/decode/png/PngDecoder.h"
#include "tests/image/decode/png/PngBytes.h"

#include <png.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qelt;
using pngtest::Bytes;

// The stream is a temporary, closed at the end of its statement, so the file is flushed before its
// size is printed.
void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

// PutChunk appends to a buffer; this gives the chunk in a buffer of its own, so that it can be
// repeated.
Bytes Chunk(std::string_view type, const Bytes& data) {
    Bytes out;
    pngtest::PutChunk(out, type, data);
    return out;
}

// Gives `count` equal zTXt chunks, each inflating to 8 << 20 = 8388608 zero bytes. A run of zeros
// deflates about a thousandfold, so 25 chunks hold some 200 MB of text in a few hundred KB of
// file.
Bytes TextBombs(int count) {
    const Bytes bomb = pngtest::Deflated(Bytes(8 << 20, 0));
    // The layout of a zTXt chunk: the keyword, a zero byte to end it, then compression method 0
    // for deflate. The compressed text follows directly.
    Bytes data = {'b', 'o', 'm', 'b', 0, 0};
    data.insert(data.end(), bomb.begin(), bomb.end());
    Bytes chunks;
    for (int i = 0; i < count; ++i) {
        const Bytes one = Chunk("zTXt", data);
        chunks.insert(chunks.end(), one.begin(), one.end());
    }
    return chunks;
}

// 6000 x 4000 RGB with the detail of a photo: smooth shapes, edges and grain.
Bytes Photo() {
    constexpr int W = 6000, H = 4000;
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Sends libpng's output to `out` in place of a file, so `out` has to outlive the writer.
    png_set_write_fn(
        png, &out,
        [](png_structp s, png_bytep data, std::size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(s));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    Bytes row(W * 3);
    // A fixed start value, so every run makes the same picture and times can be compared.
    std::uint32_t state = 7;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Unsigned arithmetic wraps at 32 bits, which this generator relies on.
            state = state * 1103515245u + 12345u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7. The low bits of such
            // a generator repeat after short periods and would show as a pattern.
            const int grain = static_cast<int>(state >> 28) - 8;
            const double r = std::hypot(x - 2500.0, y - 1800.0);
            // Rings around (2500, 1800) with a ripple across; the value stays within 8 to 248.
            const int base = static_cast<int>(128 + 100 * std::sin(r / 90.0) + 20 * std::sin(x / 37.0));
            // Tiles of 700 x 500 in a checkerboard: x = 699, y = 0 gives +30, and x = 700 gives
            // -30, a hard edge.
            const int edge = (x / 700 + y / 500) % 2 == 0 ? 30 : -30;
            // The sum can reach 248 + 30 + 7 = 285 or fall to -30, so without the clamp the cast
            // to a byte would wrap.
            row[3 * x] = static_cast<std::uint8_t>(std::clamp(base + edge + grain, 0, 255));
            row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(base / 2 + y / 40 + grain, 0, 255));
            row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(255 - base + grain, 0, 255));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void Make(const std::string& dir) {
    using pngtest::IhdrData;
    using pngtest::PngOf;
    using pngtest::StoredSize;
    using pngtest::ZeroBytes;
    const Bytes eight = IhdrData(8, 8, 8, PNG_COLOR_TYPE_RGB);
    // A row is one filter byte and 8 x 3 colour bytes, 25 in all, times 8 rows.
    const Bytes eightRows = pngtest::Deflated(Bytes(8 * 25, 0));
    Write(dir + "/ztxt-25.png", PngOf(eight, TextBombs(25), eightRows));
    Write(dir + "/ztxt-200.png", PngOf(eight, TextBombs(200), eightRows));
    // About 120 million pixels of 8 bytes each, some 960 MB if held whole, from zeros that deflate
    // to very little.
    Write(dir + "/rgba16-10954.png", PngOf(IhdrData(10954, 10954, 16, PNG_COLOR_TYPE_RGB_ALPHA), {},
                                           ZeroBytes(StoredSize(10954, 10954, 64, false))));
    Write(dir + "/grey1-10954.png",
          PngOf(IhdrData(10954, 10954, 1, PNG_COLOR_TYPE_GRAY), {}, ZeroBytes(StoredSize(10954, 10954, 1, false))));
    // Adam7 spreads the rows over seven passes, so a decoder cannot finish them one by one from
    // the top.
    Write(dir + "/grey1-10954-adam7.png", PngOf(IhdrData(10954, 10954, 1, PNG_COLOR_TYPE_GRAY, true), {},
                                                ZeroBytes(StoredSize(10954, 10954, 1, true))));
    Write(dir + "/photo-24mp.png", Photo());
}

}  // namespace

int main(int argc, char** argv) {
    image::PngDecoder png;
    return qelt::bench::RunRowsTool("qelt_png_rows", argc, argv, Make, {&png});
}
