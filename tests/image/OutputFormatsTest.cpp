// The dots as picture files (PBM, XBM, PNG through libpng) read back by Qt's own readers, the byte
// layouts read by the drawing loops of the libraries they are made for, and page images read back
// from text.
#include "image/output/Bitmaps.h"
#include "image/output/ByteLayout.h"
#include "image/output/PageImageText.h"
#include "support/png/PngFile.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace qelt::image {
namespace {

// Random dots, with the corners on so that an image turned or shifted shows.
Dots SomeDots(DotSize size = {}) {
    std::mt19937 random(7);
    Dots dots(size);
    for (std::uint8_t& dot : dots.Values()) dot = static_cast<std::uint8_t>(random() % 3 == 0);
    DotAt(dots, 0, 0) = 1;
    DotAt(dots, size.Width - 1, size.Height - 1) = 1;
    if (size.Width > 1) DotAt(dots, size.Width - 1, 0) = 0;
    return dots;
}

// The PNG of the dots, each `zoom` x `zoom` pixels.
std::string Png(const Dots& dots, int zoom, std::string& error) {
    return support::EncodePng(
        support::DrawDotGrid(dots.Width(), dots.Height(), zoom, [&](int x, int y) { return DotAt(dots, x, y) != 0; }),
        error);
}

QImage Read(const std::string& bytes, const char* format) {
    return QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), format);
}

// The dots a picture shows, sampling each `zoom` x `zoom` cell at its top-left pixel.
Dots DotsOf(const QImage& picture, int zoom, DotSize size = {}) {
    Dots dots(size);
    for (int y = 0; y < size.Height; ++y)
        for (int x = 0; x < size.Width; ++x) DotAt(dots, x, y) = qGray(picture.pixel(x * zoom, y * zoom)) < 128;
    return dots;
}

const DotSize Sizes[] = {{128, 64}, {13, 13}, {24, 8}, {16, 16}, {1, 1}, {9, 70}};

TEST(OutputFormats, PbmXbmAndPngReadBackAsTheSameDotsAtEverySize) {
    for (const DotSize size : Sizes) {
        SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
        const Dots dots = SomeDots(size);
        std::string error;
        const struct {
            const char* format;
            std::string bytes;
        } files[] = {{"PBM", PortableBitmap(dots)},
                     {"XBM", XBitmap(dots, "logo", false)},
                     {"XBM", XBitmap(dots, "logo", true)},
                     {"PNG", Png(dots, 1, error)}};
        for (const auto& f : files) {
            SCOPED_TRACE(f.format);
            const QImage picture = Read(f.bytes, f.format);
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.size(), QSize(size.Width, size.Height));
            EXPECT_TRUE(DotsOf(picture, 1, size) == dots);
        }
    }
    // The plain form is the one X11's reader takes; the firmware form is const in flash.
    EXPECT_EQ(XBitmap(SomeDots(), "logo", false).substr(0, 83),
              "#define logo_width 128\n#define logo_height 64\nstatic unsigned char logo_bits[] = {\n");
    const std::string xbm = XBitmap(SomeDots(), "logo", true);
    EXPECT_EQ(xbm.substr(0, 46), "#define logo_width 128\n#define logo_height 64\n");
    EXPECT_NE(xbm.find("\nstatic const unsigned char logo_bits[] QELT_PROGMEM = {\n"), std::string::npos) << xbm;
}

// How the libraries each layout is made for draw a bitmap of `size` from `bytes`: each loop is
// written here after the library's documented one, not taken from the layout code.
Dots DrawnBy(ByteLayout layout, const std::vector<std::uint8_t>& bytes, DotSize size) {
    Dots dots(size);
    const int w = size.Width;
    const int h = size.Height;
    if (layout == ByteLayout::RowsMsb) {
        // Adafruit GFX's drawBitmap: a byte per 8 columns, shifted left, bit 7 tested.
        const int byteWidth = (w + 7) / 8;
        std::uint8_t b = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                if ((i & 7) != 0)
                    b = static_cast<std::uint8_t>(b << 1);
                else
                    b = bytes[static_cast<std::size_t>(j * byteWidth + i / 8)];
                if ((b & 0x80) != 0) DotAt(dots, i, j) = 1;
            }
    } else if (layout == ByteLayout::RowsLsb) {
        // u8g2's drawXBM: each row from its first byte, shifted right, bit 0 tested.
        const int byteWidth = (w + 7) / 8;
        for (int j = 0; j < h; ++j) {
            const std::uint8_t* row = bytes.data() + j * byteWidth;
            unsigned mask = 1;
            for (int i = 0; i < w; ++i) {
                if ((*row & mask) != 0) DotAt(dots, i, j) = 1;
                mask <<= 1;
                if (mask == 0x100) {
                    mask = 1;
                    ++row;
                }
            }
        }
    } else {
        // An SSD1306-style frame buffer: byte x + (y / 8) * width, the bit of y % 8.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned bit = layout == ByteLayout::PageLsb ? 1u << (y & 7) : 0x80u >> (y & 7);
                if ((bytes[static_cast<std::size_t>(x + (y / 8) * w)] & bit) != 0) DotAt(dots, x, y) = 1;
            }
    }
    return dots;
}

TEST(OutputFormats, EachLayoutIsDrawnBackByItsLibrarysLoop) {
    const struct {
        ByteLayout layout;
        const char* name;
        std::size_t bytes13x13;
    } layouts[] = {{ByteLayout::PageLsb, "page-lsb", 26},
                   {ByteLayout::PageMsb, "page-msb", 26},
                   {ByteLayout::RowsMsb, "rows-msb", 26},
                   {ByteLayout::RowsLsb, "rows-lsb", 26}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        EXPECT_STREQ(LayoutName(l.layout), l.name);
        EXPECT_EQ(ByteCount({13, 13}, l.layout), l.bytes13x13);
        EXPECT_EQ(ByteCount({}, l.layout), 1024u);
        for (const DotSize size : Sizes) {
            SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
            const Dots dots = SomeDots(size);
            const std::vector<std::uint8_t> bytes = PackBytes(dots, l.layout);
            ASSERT_EQ(bytes.size(), ByteCount(size, l.layout));
            EXPECT_TRUE(DrawnBy(l.layout, bytes, size) == dots);
            EXPECT_TRUE(UnpackBytes(bytes.data(), size, l.layout) == dots);
        }
    }
    // Row padding stays clear and pages hold a byte per column: 9 x 70 is 2 bytes a row, 9 pages.
    EXPECT_EQ(ByteCount({9, 70}, ByteLayout::RowsMsb), 140u);
    EXPECT_EQ(ByteCount({9, 70}, ByteLayout::PageLsb), 81u);
    Dots full(DotSize{9, 2}, 1);
    EXPECT_EQ(PackBytes(full, ByteLayout::RowsMsb), (std::vector<std::uint8_t>{0xFF, 0x80, 0xFF, 0x80}));
    EXPECT_EQ(PackBytes(full, ByteLayout::RowsLsb), (std::vector<std::uint8_t>{0xFF, 0x01, 0xFF, 0x01}));
    EXPECT_EQ(PackBytes(full, ByteLayout::PageMsb), std::vector<std::uint8_t>(9, 0xC0));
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
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadPageBytes(raw, 1024, bytes), "");
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1023], 0x80);

    std::string hex = "0a ff\r\n" + std::string(2042, '0') + "\n\t8 0\n";
    EXPECT_EQ(ReadPageBytes(hex, 1024, bytes), "");
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[1023], 0x80);
    EXPECT_EQ(ReadPageBytes("C0 01\n", 2, bytes), "");  // 2 bytes of hex, longer than their raw form
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xC0, 0x01}));

    const struct {
        std::string contents;
        std::size_t count;
        const char* why;
    } bad[] = {
        {std::string(2047, '0'), 1024, "is neither 1024 raw bytes nor 2048 hex digits (it has 2047 hex digits)"},
        {std::string(2049, '0'), 1024, "it has 2049 hex digits"},
        {std::string(1023, '\0'), 1024, "other characters"},
        {"", 1024, "it has 0 hex digits"},
        {std::string(2046, '0') + "0g", 1024, "other characters"},
        {std::string(1024, '0'), 26, "is neither 26 raw bytes nor 52 hex digits (it has 1024 hex digits)"},
    };
    for (const auto& b : bad) {
        std::vector<std::uint8_t> untouched{0x55};
        const std::string complaint = ReadPageBytes(b.contents, b.count, untouched);
        EXPECT_NE(complaint.find(b.why), std::string::npos) << complaint;
        EXPECT_EQ(untouched, std::vector<std::uint8_t>{0x55});
    }
}

}  // namespace
}  // namespace qelt::image
