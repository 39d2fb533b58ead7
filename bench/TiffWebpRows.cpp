// qelt_tiff_webp_rows: times the TIFF or WebP decoder on one file and says the most picture memory
// it took; with --make DIR, writes the hostile files and the 24 MP pictures it is measured on.
#include "image/PictureMemory.h"
#include "image/tiff/TiffDecoder.h"
#include "image/webp/WebpDecoder.h"
#include "tests/image/tiff/TiffWriter.h"
#include "tests/image/webp/WebpWriter.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qelt;
namespace testing = qelt::image::testing;

// Wants every `every`-th row, reads each byte of it, and notes the budget in use as rows arrive.
class MeasuringSink final : public image::RowSink {
public:
    explicit MeasuringSink(int every) : every_(every) {}
    void Begin(const image::RowLayout& layout) override { layout_ = layout; }
    bool Wants(int y) const override { return y % every_ == 0; }
    void Take(int, const std::uint8_t* rgba) override {
        for (int x = 0; x < layout_.Width * 4; x += 4) sum_ += rgba[x];
        peak_ = std::max(peak_, image::PictureMemoryInUse());
    }
    bool Complete() const override { return true; }
    std::uint64_t Peak() const { return peak_; }
    const image::RowLayout& Layout() const { return layout_; }

private:
    int every_;
    image::RowLayout layout_;
    std::uint64_t sum_ = 0;
    std::uint64_t peak_ = 0;
};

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
    WriteAll(dir + "/grey8-10954-cut.tif", testing::DirectoryFirst(ReadAll(dir + "/grey8-10954-one-strip.tif")).substr(0, 4096));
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
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--make") {
        Make(args[1]);
        return 0;
    }
    int every = 1;
    if (args.size() == 3 && args[0] == "--every") {
        every = std::max(1, std::atoi(args[1].c_str()));
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: qelt_tiff_webp_rows [--every N] FILE | qelt_tiff_webp_rows --make DIR\n");
        return 2;
    }
    std::FILE* file = std::fopen(args[0].c_str(), "rb");
    if (file == nullptr) {
        std::perror(args[0].c_str());
        return 1;
    }
    std::fseek(file, 0, SEEK_END);
    const auto size = static_cast<std::uint64_t>(std::ftell(file));
    std::rewind(file);
    std::uint8_t head[image::HeadBytes] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    std::unique_ptr<image::FormatDecoder> decoder = std::make_unique<image::TiffDecoder>();
    if (!decoder->Claims(head, got)) decoder = std::make_unique<image::WebpDecoder>();
    MeasuringSink sink(every);
    const auto start = std::chrono::steady_clock::now();
    const image::DecodeOutcome outcome = decoder->Decode({file, size}, 0, {}, sink);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(file);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %d x %d, %s, %.3f s, picture memory %.2f MB, peak resident %.1f MB\n", args[0].c_str(), sink.Layout().Width,
                sink.Layout().Height, outcome.Ok ? "decoded" : outcome.Error.c_str(), seconds, static_cast<double>(sink.Peak()) / (1 << 20),
                static_cast<double>(usage.ru_maxrss) / 1024);
    return outcome.Ok ? 0 : 1;
}
