// TIFF pixels against Qt's reading of the same file, for every layout the decoder reads.
#include "image/decode/tiff/TiffDecoder.h"
#include "tests/image/FormatDecoding.h"
#include "tests/image/HeldRows.h"
#include "tests/image/decode/jpeg/JpegWriter.h"
#include "tests/image/decode/tiff/TiffWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace qelt::image {
namespace {

using testing::TiffLayout;

// The first pixel where the decoder's rows and Qt's differ, or "" when none does.
std::string FirstDifference(const testing::HeldRows& rows, const QImage& expected) {
    if (rows.Width() != expected.width() || rows.Height() != expected.height())
        return "size " + std::to_string(rows.Width()) + " x " + std::to_string(rows.Height()) + ", Qt " +
               std::to_string(expected.width()) + " x " + std::to_string(expected.height());
    for (int y = 0; y < rows.Height(); ++y)
        for (int x = 0; x < rows.Width(); ++x) {
            const std::uint8_t* got = rows.Pixel(x, y);
            const std::uint8_t* want = expected.constScanLine(y) + 4 * x;
            if (std::memcmp(got, want, 4) != 0) {
                std::string text = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): ";
                for (int c = 0; c < 4; ++c) text += std::to_string(got[c]) + (c < 3 ? "," : "");
                text += " where Qt has ";
                for (int c = 0; c < 4; ++c) text += std::to_string(want[c]) + (c < 3 ? "," : "");
                return text;
            }
        }
    return "";
}

TiffLayout Layout(const char* name, std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples,
                  std::uint16_t extra = 0, std::uint16_t compression = COMPRESSION_NONE, bool tiled = false,
                  bool separate = false) {
    TiffLayout layout;
    layout.Name = name;
    layout.Photometric = photometric;
    layout.Bits = bits;
    layout.Samples = samples;
    layout.Extra = extra;
    layout.Compression = compression;
    layout.Tiled = tiled;
    layout.Separate = separate;
    return layout;
}

// Each layout with each lossless compression, in strips and in tiles.
std::vector<TiffLayout> ParityLayouts() {
    const std::vector<TiffLayout> kinds = {
        Layout("black on white 1 bit", PHOTOMETRIC_MINISWHITE, 1, 1),
        Layout("white on black 1 bit", PHOTOMETRIC_MINISBLACK, 1, 1),
        Layout("grey 4 bits", PHOTOMETRIC_MINISBLACK, 4, 1),
        Layout("grey 8 bits", PHOTOMETRIC_MINISBLACK, 8, 1),
        Layout("inverted grey 8 bits", PHOTOMETRIC_MINISWHITE, 8, 1),
        Layout("grey 16 bits", PHOTOMETRIC_MINISBLACK, 16, 1),
        Layout("inverted grey 16 bits", PHOTOMETRIC_MINISWHITE, 16, 1),
        Layout("grey and alpha 8 bits", PHOTOMETRIC_MINISBLACK, 8, 2, EXTRASAMPLE_UNASSALPHA),
        Layout("palette 1 bit", PHOTOMETRIC_PALETTE, 1, 1),
        Layout("palette 4 bits", PHOTOMETRIC_PALETTE, 4, 1),
        Layout("palette 8 bits", PHOTOMETRIC_PALETTE, 8, 1),
        Layout("RGB 8 bits", PHOTOMETRIC_RGB, 8, 3),
        Layout("RGBA 8 bits associated", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_ASSOCALPHA),
        Layout("RGBA 8 bits unassociated", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA),
        Layout("RGBA 8 bits unspecified", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNSPECIFIED),
        Layout("RGB 16 bits", PHOTOMETRIC_RGB, 16, 3),
        Layout("RGBA 16 bits associated", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_ASSOCALPHA),
        Layout("RGBA 16 bits unassociated", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA),
        Layout("CMYK 8 bits", PHOTOMETRIC_SEPARATED, 8, 4),
    };
    const std::pair<const char*, std::uint16_t> compressions[] = {{"none", COMPRESSION_NONE},
                                                                  {"LZW", COMPRESSION_LZW},
                                                                  {"deflate", COMPRESSION_ADOBE_DEFLATE},
                                                                  {"PackBits", COMPRESSION_PACKBITS}};
    std::vector<TiffLayout> layouts;
    for (const TiffLayout& kind : kinds)
        for (const auto& [name, compression] : compressions)
            for (const bool tiled : {false, true}) {
                // Libtiff reads back no uncompressed tile of fewer than 8 bits that it writes.
                if (tiled && compression == COMPRESSION_NONE && kind.Bits < 8) continue;
                TiffLayout layout = kind;
                layout.Compression = compression;
                layout.Tiled = tiled;
                layouts.push_back(layout);
            }
    return layouts;
}

std::string Describe(const TiffLayout& layout) {
    return std::string(layout.Name) + ", compression " + std::to_string(layout.Compression) +
           (layout.Tiled ? ", tiled" : ", strips") + (layout.Separate ? ", planes apart" : "") +
           (layout.Predictor != 1 ? ", predictor" : "") + (layout.Big ? ", BigTIFF" : "");
}

TEST(TiffParity, EveryLayoutGivesQtsPixels) {
    std::vector<TiffLayout> layouts = ParityLayouts();
    // Planes stored apart, predictors and one strip for the whole picture, on a few layouts.
    for (TiffLayout layout : {Layout("RGB 8 bits", PHOTOMETRIC_RGB, 8, 3),
                              Layout("RGBA 8 bits unassociated", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA)}) {
        layout.Separate = true;
        for (const bool tiled : {false, true}) {
            layout.Tiled = tiled;
            layout.Compression = COMPRESSION_LZW;
            layouts.push_back(layout);
        }
    }
    for (TiffLayout layout :
         {Layout("grey 8 bits", PHOTOMETRIC_MINISBLACK, 8, 1), Layout("RGB 16 bits", PHOTOMETRIC_RGB, 16, 3)}) {
        layout.Predictor = PREDICTOR_HORIZONTAL;
        layout.Compression = COMPRESSION_ADOBE_DEFLATE;
        layouts.push_back(layout);
        layout.Predictor = 1;
        layout.RowsPerStrip = layout.Height;
        layouts.push_back(layout);
    }
    // BigTIFF, as libtiff writes it.
    for (TiffLayout layout :
         {Layout("RGB 8 bits", PHOTOMETRIC_RGB, 8, 3), Layout("palette 4 bits", PHOTOMETRIC_PALETTE, 4, 1)}) {
        layout.Big = true;
        layout.Compression = COMPRESSION_LZW;
        layouts.push_back(layout);
    }
    // JPEG in TIFF goes through libtiff's reader for Qt as for the decoder: the same pixels.
    for (TiffLayout layout :
         {Layout("RGB 8 bits", PHOTOMETRIC_RGB, 8, 3), Layout("grey 8 bits", PHOTOMETRIC_MINISBLACK, 8, 1)})
        for (const bool tiled : {false, true}) {
            layout.Compression = COMPRESSION_JPEG;
            layout.RowsPerStrip = 16;
            layout.Tiled = tiled;
            layouts.push_back(layout);
        }
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(Describe(layout));
        testing::ScratchFile file("parity.tif");
        ASSERT_TRUE(testing::WriteTiff(file.Path(), layout));
        if (layout.Big) {
            ASSERT_EQ(file.Read().substr(0, 4), std::string("II+\0", 4));
        }
        const QImage expected = testing::QtPixels(file.Path());
        EXPECT_FALSE(expected.isNull()) << "Qt cannot read it";
        TiffDecoder decoder;
        testing::HeldRows rows;
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
        EXPECT_TRUE(outcome.Ok) << outcome.Error;
        if (expected.isNull() || !outcome.Ok) continue;
        EXPECT_EQ(FirstDifference(rows, expected), "");
    }
}

// 16-bit RGB with planes stored apart: Qt cannot read it; it must give what the same picture
// stored interleaved gives.
TEST(TiffParity, SixteenBitPlanesApartGiveTheInterleavedPixels) {
    for (const int samples : {3, 4})
        for (const bool tiled : {false, true}) {
            TiffLayout layout = Layout("RGB 16 bits", PHOTOMETRIC_RGB, 16, static_cast<std::uint16_t>(samples),
                                       samples == 4 ? EXTRASAMPLE_UNASSALPHA : 0, COMPRESSION_ADOBE_DEFLATE, tiled);
            SCOPED_TRACE(std::to_string(samples) + " samples" + (tiled ? ", tiled" : ""));
            testing::ScratchFile interleaved("interleaved.tif");
            testing::ScratchFile apart("apart.tif");
            ASSERT_TRUE(testing::WriteTiff(interleaved.Path(), layout));
            layout.Separate = true;
            ASSERT_TRUE(testing::WriteTiff(apart.Path(), layout));
            TiffDecoder decoder;
            testing::HeldRows expected, rows;
            ASSERT_TRUE(testing::DecodeFile(decoder, interleaved.Path(), expected).Ok);
            const DecodeOutcome outcome = testing::DecodeFile(decoder, apart.Path(), rows);
            ASSERT_TRUE(outcome.Ok) << outcome.Error;
            ASSERT_EQ(rows.Width(), expected.Width());
            for (int y = 0; y < rows.Height(); ++y)
                ASSERT_EQ(std::memcmp(rows.Row(y), expected.Row(y), static_cast<std::size_t>(rows.Width()) * 4), 0)
                    << "row " << y;
        }
}

// A TIFF of old-style JPEG, YCbCr planes apart in strips of `rowsPerStrip` rows (a multiple of 8),
// or in tiles as wide as the picture and as tall: the JPEG's tables and first SOS as its
// interchange format; each component's scan, with a restart interval a strip long, cut at its
// restart markers into its plane's strips, which libtiff puts back between them.
std::string OldJpegPlanesApart(int width, int height, int rowsPerStrip, bool tiled = false) {
    testing::JpegShape shape;
    shape.Width = width, shape.Height = height, shape.LumaH = 1, shape.LumaV = 1;
    shape.ScanPerComponent = true, shape.RestartRows = rowsPerStrip / 8;
    const testing::Bytes jpeg = testing::WriteJpeg(shape);
    const std::uint32_t at = 8;  // the JPEG's place in the file
    const auto segment = [&](std::size_t i) { return 2 + static_cast<std::size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]); };
    std::size_t i = 2;
    while (jpeg[i + 1] != 0xDA) i += segment(i);
    i += segment(i);
    const auto header = static_cast<std::uint32_t>(i);
    std::vector<std::uint32_t> offsets{at + header}, counts;
    while (i + 1 < jpeg.size()) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] == 0 || jpeg[i + 1] == 0xFF) {
            ++i;
            continue;
        }
        counts.push_back(at + static_cast<std::uint32_t>(i) - offsets.back());
        if (jpeg[i + 1] == 0xD9) break;
        if (jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) {
            i += 2;
            offsets.push_back(at + static_cast<std::uint32_t>(i));
            continue;
        }
        // The next component's scan: its tables and SOS open its plane's first strip.
        offsets.push_back(at + static_cast<std::uint32_t>(i));
        while (jpeg[i + 1] != 0xDA) i += segment(i);
        i += segment(i);
    }
    std::string out("II*\0\0\0\0\0", 8);
    out.append(jpeg.begin(), jpeg.end());
    if (out.size() % 2) out += '\0';
    const auto put = [](std::string& to, std::uint32_t v, int bytes) {
        for (int b = 0; b < bytes; ++b) to += static_cast<char>(v >> (8 * b));
    };
    struct Entry {
        std::uint16_t Tag, Type;
        std::vector<std::uint32_t> Values;
    };
    std::vector<Entry> entries = {
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {static_cast<std::uint32_t>(width)}},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, {static_cast<std::uint32_t>(height)}},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {8, 8, 8}},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_OJPEG}},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_YCBCR}},
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, offsets},
        {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {3}},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {static_cast<std::uint32_t>(rowsPerStrip)}},
        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, counts},
        {TIFFTAG_PLANARCONFIG, TIFF_SHORT, {PLANARCONFIG_SEPARATE}},
        {TIFFTAG_TILEWIDTH, TIFF_LONG, {static_cast<std::uint32_t>(width)}},
        {TIFFTAG_TILELENGTH, TIFF_LONG, {static_cast<std::uint32_t>(rowsPerStrip)}},
        {TIFFTAG_TILEOFFSETS, TIFF_LONG, offsets},
        {TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, counts},
        {TIFFTAG_JPEGIFOFFSET, TIFF_LONG, {at}},
        {TIFFTAG_JPEGIFBYTECOUNT, TIFF_LONG, {header}},
        {TIFFTAG_JPEGRESTARTINTERVAL, TIFF_SHORT, {static_cast<std::uint32_t>((width + 7) / 8 * (rowsPerStrip / 8))}},
        {TIFFTAG_YCBCRSUBSAMPLING, TIFF_SHORT, {1, 1}},
    };
    // Strips or tiles, not both; the entries stay in the order of their tags.
    std::erase_if(entries, [&](const Entry& e) {
        const bool tileTag = e.Tag >= TIFFTAG_TILEWIDTH && e.Tag <= TIFFTAG_TILEBYTECOUNTS;
        const bool stripTag =
            e.Tag == TIFFTAG_STRIPOFFSETS || e.Tag == TIFFTAG_ROWSPERSTRIP || e.Tag == TIFFTAG_STRIPBYTECOUNTS;
        return tiled ? stripTag : tileTag;
    });
    const auto directory = static_cast<std::uint32_t>(out.size());
    out.replace(4, 4,
                std::string{static_cast<char>(directory), static_cast<char>(directory >> 8),
                            static_cast<char>(directory >> 16), static_cast<char>(directory >> 24)});
    std::string values;  // the entries' values that do not fit in the entries, after the directory
    const auto valuesAt = static_cast<std::uint32_t>(directory + 2 + 12 * entries.size() + 4);
    put(out, static_cast<std::uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) {
        const int size = e.Type == TIFF_SHORT ? 2 : 4;
        std::string data;
        for (const std::uint32_t v : e.Values) put(data, v, size);
        put(out, e.Tag, 2), put(out, e.Type, 2), put(out, static_cast<std::uint32_t>(e.Values.size()), 4);
        if (data.size() <= 4) {
            out += data + std::string(4 - data.size(), '\0');
        } else {
            put(out, valuesAt + static_cast<std::uint32_t>(values.size()), 4);
            values += data;
        }
    }
    put(out, 0, 4);
    return out + values;
}

// A file read through a count of the bytes taken from it.
class CountedFile {
public:
    explicit CountedFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
        stream_ = fopencookie(this, "rb", {&CountedFile::Read, nullptr, &CountedFile::Seek, nullptr});
        // Unbuffered: the bytes counted are those the decoder asks for.
        if (stream_ != nullptr) std::setvbuf(stream_, nullptr, _IONBF, 0);
    }
    ~CountedFile() {
        if (stream_ != nullptr) std::fclose(stream_);
        if (file_ != nullptr) std::fclose(file_);
    }
    std::FILE* Stream() const { return stream_; }
    std::uint64_t BytesRead() const { return read_; }

private:
    static ssize_t Read(void* self, char* buffer, std::size_t size) {
        auto& file = *static_cast<CountedFile*>(self);
        const std::size_t got = std::fread(buffer, 1, size, file.file_);
        file.read_ += got;
        return static_cast<ssize_t>(got);
    }
    static int Seek(void* self, off64_t* offset, int whence) {
        auto& file = *static_cast<CountedFile*>(self);
        if (fseeko(file.file_, *offset, whence) != 0) return -1;
        *offset = ftello(file.file_);
        return 0;
    }
    std::FILE* file_;
    std::FILE* stream_ = nullptr;
    std::uint64_t read_ = 0;
};

// Old-style JPEG decodes a plane's strips or tiles as one stream: libtiff's reader, taking the
// planes of each band in turn, starts every plane again from its first piece for each band.
TEST(TiffParity, OldJpegPlanesApartGiveQtsPixelsWithEachPlaneReadOnce) {
    const struct {
        const char* Name;
        int Width, Height, Rows;
        bool Tiled;
    } cases[] = {
        {"8 rows a strip", 120, 200, 8, false},   {"24 rows a strip", 120, 200, 24, false},
        {"one strip", 120, 200, 200, false},      {"tiles of 16 rows", 128, 192, 16, true},
        {"tiles of 32 rows", 128, 192, 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        testing::ScratchFile file("old-jpeg.tif");
        file.Write(OldJpegPlanesApart(c.Width, c.Height, c.Rows, c.Tiled));
        const QImage expected = testing::QtPixels(file.Path());
        ASSERT_FALSE(expected.isNull()) << "Qt cannot read it";
        CountedFile counted(file.Path());
        ASSERT_NE(counted.Stream(), nullptr);
        const auto size = static_cast<std::uint64_t>(file.Read().size());
        TiffDecoder decoder;
        testing::HeldRows rows;
        const DecodeOutcome outcome = decoder.Decode({counted.Stream(), size}, 0, {}, rows);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        EXPECT_EQ(FirstDifference(rows, expected), "");
        // Each plane's reader reads the directory, and the planes before its own to find its scan:
        // twice the file and a little. Reading every plane again for each band read 11 times it.
        EXPECT_LE(counted.BytesRead(), 3 * size);
    }
}

}  // namespace
}  // namespace qelt::image
