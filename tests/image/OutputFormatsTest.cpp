// The dots as picture files (PBM, XBM, PNG through libpng), read back by Qt's own readers, and page images read back from text.
#include "image/output/Bitmaps.h"
#include "image/output/PageImageText.h"
#include "support/png/PngFile.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace qelt::image {
namespace {

// Random dots, with the corners on so that an image turned or shifted shows.
Dots SomeDots() {
    std::mt19937 random(7);
    Dots dots{};
    for (std::uint8_t& dot : dots) dot = static_cast<std::uint8_t>(random() % 3 == 0);
    DotAt(dots, 0, 0) = 1;
    DotAt(dots, 127, 63) = 1;
    DotAt(dots, 127, 0) = 0;
    return dots;
}

// The PNG of the dots, each `zoom` x `zoom` pixels.
std::string Png(const Dots& dots, int zoom, std::string& error) {
    return support::EncodePng(support::DrawDotGrid(128, 64, zoom, [&](int x, int y) { return DotAt(dots, x, y) != 0; }), error);
}

QImage Read(const std::string& bytes, const char* format) {
    return QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), format);
}

// The dots a picture shows, sampling each `zoom` x `zoom` cell at its top-left pixel.
Dots DotsOf(const QImage& picture, int zoom) {
    Dots dots{};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) DotAt(dots, x, y) = qGray(picture.pixel(x * zoom, y * zoom)) < 128;
    return dots;
}

TEST(OutputFormats, PbmXbmAndPngReadBackAsTheSameDots) {
    const Dots dots = SomeDots();
    std::string error;
    const struct {
        const char* format;
        std::string bytes;
    } files[] = {{"PBM", PortableBitmap(dots)},
                 {"XBM", XBitmap(dots, "logo")},
                 {"PNG", Png(dots, 1, error)}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.format);
        const QImage picture = Read(f.bytes, f.format);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(128, 64));
        EXPECT_TRUE(DotsOf(picture, 1) == dots);
    }
    EXPECT_EQ(XBitmap(dots, "logo").substr(0, 58), "#define logo_width 128\n#define logo_height 64\nstatic unsig");
}

TEST(OutputFormats, ZoomedPngHasSquareDotsAndFromFourAGapOfGround) {
    const Dots dots = SomeDots();
    for (const int zoom : {2, 4, 32}) {
        SCOPED_TRACE(zoom);
        std::string error;
        const QImage picture = Read(Png(dots, zoom, error), "PNG");
        ASSERT_FALSE(picture.isNull()) << error;
        EXPECT_EQ(picture.size(), QSize(128 * zoom, 64 * zoom));
        EXPECT_TRUE(DotsOf(picture, zoom) == dots);
        // Dot (0, 0) is on: its whole cell is dark but for the gap along its right and bottom.
        const int gap = zoom >= 4 ? 1 : 0;
        for (int y = 0; y < zoom; ++y)
            for (int x = 0; x < zoom; ++x) {
                const bool ground = x >= zoom - gap || y >= zoom - gap;
                ASSERT_EQ(qGray(picture.pixel(x, y)), ground ? 255 : 0) << x << ", " << y;
            }
    }
}

TEST(OutputFormats, PageImagesReadFromRawBytesOrHexDigitsOnly) {
    std::string raw(1024, '\0');
    raw[0] = '\x0A';
    raw[1023] = '\x80';
    DisplayBuffer buffer{};
    EXPECT_EQ(ReadPageImage(raw, buffer), "");
    EXPECT_EQ(buffer[1], 0x0A);
    EXPECT_EQ(buffer[1024], 0x80);

    std::string hex = "0a ff\r\n" + std::string(2042, '0') + "\n\t8 0\n";
    EXPECT_EQ(ReadPageImage(hex, buffer), "");
    EXPECT_EQ(buffer[1], 0x0A);
    EXPECT_EQ(buffer[2], 0xFF);
    EXPECT_EQ(buffer[3], 0x00);
    EXPECT_EQ(buffer[1024], 0x80);

    const std::pair<std::string, const char*> bad[] = {
        {std::string(2047, '0'), "it has 2047 hex digits"},
        {std::string(2049, '0'), "it has 2049 hex digits"},
        {std::string(1023, '\0'), "other characters"},
        {"", "it has 0 hex digits"},
        {std::string(2046, '0') + "0g", "other characters"},
    };
    for (const auto& [contents, why] : bad) {
        DisplayBuffer untouched{};
        untouched[1] = 0x55;
        const std::string complaint = ReadPageImage(contents, untouched);
        EXPECT_NE(complaint.find(why), std::string::npos) << complaint;
        EXPECT_EQ(untouched[1], 0x55);
    }
}

}  // namespace
}  // namespace qelt::image
