// qelt_tiff_webp_rows: times the TIFF or WebP decoder on one file and says the most picture memory
// it took; with --make DIR, writes the hostile files and the 24 MP pictures it is measured on.
#include "bench/RowsTool.h"
#include "image/decode/tiff/TiffDecoder.h"
#include "image/decode/webp/WebpDecoder.h"
#include "tests/image/decode/tiff/TiffWriter.h"
#include "tests/image/decode/webp/WebpWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qelt;
namespace testing = qelt::image::testing;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

// One strip of 8-bit grey, all zeros, deflated: 120 MB of pixels in about 120 KB.
void ZeroGrey(const std::string& path, std::uint32_t side, std::uint16_t bits, std::uint32_t rowsPerStrip) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    std::vector<std::uint8_t> row((side * bits + 7) / 8, 0);
    for (std::uint32_t y = 0; y < side; ++y) TIFFWriteScanline(tiff, row.data(), y, 0);
    TIFFClose(tiff);
    std::printf("%s: written\n", path.c_str());
}

void Make(const std::string& dir) {
    // Hostile TIFFs: 120 MP claimed in a little data, whole and cut to its first 4 KB.
    ZeroGrey(dir + "/grey8-10954-one-strip.tif", 10954, 8, 10954);
    WriteAll(dir + "/grey8-10954-cut.tif",
             testing::DirectoryFirst(ReadAll(dir + "/grey8-10954-one-strip.tif")).substr(0, 4096));
    ZeroGrey(dir + "/grey1-10954.tif", 10954, 1, 64);
    // 24 MP photo-sized pictures.
    testing::TiffLayout photo;
    photo.Width = 6000;
    photo.Height = 4000;
    photo.Compression = COMPRESSION_LZW;
    photo.RowsPerStrip = 16;
    testing::WriteTiff(dir + "/rgb-24mp-lzw.tif", photo);
    photo.Tiled = true;
    photo.Bits = 16;
    photo.Separate = true;
    photo.Compression = COMPRESSION_ADOBE_DEFLATE;
    testing::WriteTiff(dir + "/rgb16-24mp-planar-tiled.tif", photo);
    std::printf("24 MP TIFFs written\n");
    WriteAll(dir + "/lossy-24mp.webp", testing::WebpStill(6000, 4000, false, false));
    WriteAll(dir + "/lossless-24mp.webp", testing::WebpStill(6000, 4000, true, false));
    // Hostile WebPs: a small lossy and a small lossless one whose headers claim 16383 x 7324.
    std::string lossy = testing::WebpStill(64, 64, false, false);
    lossy[26] = static_cast<char>(16383 & 0xFF), lossy[27] = static_cast<char>(16383 >> 8);
    lossy[28] = static_cast<char>(7324 & 0xFF), lossy[29] = static_cast<char>(7324 >> 8);
    WriteAll(dir + "/lossy-claims-16383x7324.webp", lossy);
    std::string lossless = testing::WebpStill(64, 64, true, false);
    const std::uint32_t bits = 16382u | 7323u << 14 | (static_cast<std::uint8_t>(lossless[24]) & 0xF0u) << 24;
    for (int i = 0; i < 4; ++i) lossless[21 + static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
    WriteAll(dir + "/lossless-claims-16383x7324.webp", lossless);
    // A real lossy picture of 16383 x 7324, flat, and its first 8 KB.
    const std::string flat = testing::WebpStill(16383, 7324, false, false);
    WriteAll(dir + "/lossy-16383x7324.webp", flat);
    WriteAll(dir + "/lossy-16383x7324-cut.webp", flat.substr(0, 8192));
}

}  // namespace

int main(int argc, char** argv) {
    image::TiffDecoder tiff;
    image::WebpDecoder webp;
    return qelt::bench::RunRowsTool("qelt_tiff_webp_rows", argc, argv, Make, {&tiff, &webp});
}
