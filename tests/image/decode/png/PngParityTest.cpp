// The decoder's pixels against Qt's own PNG reader over pictures of every kind libpng writes.

#include "tests/image/decode/png/PngBytes.h"
#include "tests/image/decode/png/PngDecoding.h"
#include "tests/image/decode/png/PngWriting.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qelt::pngtest {
namespace {

// Builds PNG pictures in memory, decodes them and checks the RGBA rows that come out. Small
// functions that take and return a PngPicture by value compose the pictures; ParityCases lists
// them and gives each its seed, and EncodePng turns one into a file. ExpectQtPixels hands the same
// bytes to QImage and to DecodePng and compares the two. Where Qt is not the measure, the expected
// pixels come from a full decode of the same bytes or from the samples StoredRows wrote. Case
// names reach a failure message through SCOPED_TRACE.
struct ParityCase {
    const char* Name;
    PngPicture Picture;
};

// Sets the grey sample only, the one StoredRows reads for a picture of one channel. The key is in
// the picture's own bit depth: 9 for a 4-bit picture is level 9 of 0 to 15.
png_color_16 GreyKey(std::uint16_t grey) {
    png_color_16 key{};
    key.gray = grey;
    return key;
}

png_color_16 RgbKey(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    png_color_16 key{};
    key.red = r;
    key.green = g;
    key.blue = b;
    return key;
}

// Gives count alphas from, from + by, from + 2 * by and so on: Ramp(3, 0, 100) is 0, 100, 200. The
// cast wraps past 255, so from + (count - 1) * by has to stay within a byte for an even ramp.
std::vector<std::uint8_t> Ramp(int count, int from, int by) {
    std::vector<std::uint8_t> alphas;
    for (int i = 0; i < count; ++i) alphas.push_back(static_cast<std::uint8_t>(from + i * by));
    return alphas;
}

// Leaves the other fields at their defaults: no interlace, no key, no extra chunks and seed 1.
PngPicture Of(int width, int height, int colourType, int bitDepth) {
    PngPicture p;
    p.Width = width;
    p.Height = height;
    p.ColourType = colourType;
    p.BitDepth = bitDepth;
    return p;
}

// A keyed picture also gets different samples: StoredRows sets about a quarter of its pixels to
// the key, so transparent and opaque pixels both occur.
PngPicture Keyed(PngPicture p, png_color_16 key) {
    p.Key = key;
    return p;
}

// Entries may be fewer than the bit depth can index, and alphas fewer than the entries. With 11
// entries at 4 bits, indices 11 to 15 point past the palette; with 5 alphas, entries 5 to 10 have
// none of their own and are opaque.
PngPicture Paletted(int width, int height, int bitDepth, int entries, std::vector<std::uint8_t> alphas = {}) {
    PngPicture p = Of(width, height, PNG_COLOR_TYPE_PALETTE, bitDepth);
    p.PaletteEntries = entries;
    p.Alphas = std::move(alphas);
    return p;
}

PngPicture WithColourChunks(PngPicture p) {
    p.ColourChunks = true;
    return p;
}

PngPicture WithSrgb(PngPicture p) {
    p.Srgb = true;
    return p;
}

constexpr int Grey = PNG_COLOR_TYPE_GRAY, GreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA, Rgb = PNG_COLOR_TYPE_RGB,
              Rgba = PNG_COLOR_TYPE_RGB_ALPHA, Palette = PNG_COLOR_TYPE_PALETTE;

std::vector<ParityCase> ParityCases() {
    // The odd widths below 8 bits leave the last byte of a row partly filled: 37 pixels of 1 bit
    // take 5 bytes and use 5 bits of the last, 29 pixels of 2 bits take 8 bytes and use 2 bits of
    // the last.
    std::vector<ParityCase> cases = {
        {"grey1", Of(37, 11, Grey, 1)},
        {"grey1_key0", Keyed(Of(37, 11, Grey, 1), GreyKey(0))},
        {"grey1_key1", Keyed(Of(37, 11, Grey, 1), GreyKey(1))},
        {"grey2", Of(29, 9, Grey, 2)},
        {"grey2_key", Keyed(Of(29, 9, Grey, 2), GreyKey(2))},
        {"grey4", Of(29, 9, Grey, 4)},
        {"grey4_key", Keyed(Of(29, 9, Grey, 4), GreyKey(9))},
        {"grey8", Of(64, 33, Grey, 8)},
        {"grey8_key", Keyed(Of(64, 33, Grey, 8), GreyKey(77))},
        {"grey16", Of(64, 33, Grey, 16)},
        {"grey16_key", Keyed(Of(33, 17, Grey, 16), GreyKey(0x1234))},
        {"grey_alpha8", Of(64, 33, GreyAlpha, 8)},
        {"grey_alpha16", Of(64, 33, GreyAlpha, 16)},
        {"rgb8", Of(129, 5, Rgb, 8)},
        {"rgb8_key", Keyed(Of(33, 17, Rgb, 8), RgbKey(10, 200, 30))},
        {"rgb16", Of(65, 9, Rgb, 16)},
        {"rgba8", Of(129, 5, Rgba, 8)},
        {"rgba16", Of(65, 9, Rgba, 16)},
        {"palette1", Paletted(37, 11, 1, 2)},
        {"palette1_one_entry", Paletted(37, 11, 1, 1)},
        {"palette1_alpha", Paletted(37, 11, 1, 2, Ramp(1, 60, 0))},
        {"palette1_one_entry_alpha", Paletted(37, 11, 1, 1, Ramp(1, 60, 0))},
        {"palette2_alpha", Paletted(29, 9, 2, 4, Ramp(3, 0, 100))},
        {"palette4_short", Paletted(29, 9, 4, 11, Ramp(5, 7, 40))},
        {"palette8", Paletted(64, 33, 8, 256)},
        {"palette8_alpha_all", Paletted(64, 33, 8, 256, Ramp(256, 0, 1))},
        {"palette8_short_alpha", Paletted(64, 33, 8, 40, Ramp(20, 3, 12))},
        {"colour_chunks_rgb8", WithColourChunks(Of(17, 9, Rgb, 8))},
        {"colour_chunks_grey16", WithColourChunks(Of(17, 9, Grey, 16))},
        {"colour_chunks_palette", WithColourChunks(Paletted(17, 9, 4, 16))},
        {"srgb_rgba8", WithSrgb(Of(17, 9, Rgba, 8))},
        {"one_pixel", Of(1, 1, Rgba, 8)},
        {"one_column", Of(1, 57, Rgb, 8)},
        {"one_row", Of(57, 1, Grey, 4)},
    };
    // Adam7: odd sizes leave passes empty, 1 x 1 has the first pass only.
    const std::vector<ParityCase> interlaced = {
        {"adam7_grey1", Of(13, 7, Grey, 1)},
        {"adam7_grey4_key", Keyed(Of(13, 7, Grey, 4), GreyKey(3))},
        {"adam7_grey16", Of(9, 10, Grey, 16)},
        {"adam7_grey_alpha8", Of(13, 7, GreyAlpha, 8)},
        {"adam7_rgb8", Of(64, 33, Rgb, 8)},
        {"adam7_rgba16", Of(31, 17, Rgba, 16)},
        {"adam7_palette2", Paletted(13, 7, 2, 3, Ramp(2, 50, 100))},
        {"adam7_palette8", Paletted(33, 9, 8, 200)},
        {"adam7_one_pixel", Of(1, 1, Rgba, 8)},
        {"adam7_one_column", Of(1, 21, Rgb, 8)},
        {"adam7_one_row", Of(21, 1, Rgba, 8)},
        {"adam7_3x3", Of(3, 3, Grey, 8)},
    };
    // Taken by value because the list is const and the copy has to be marked interlaced before it
    // joins the others.
    for (ParityCase c : interlaced) {
        c.Picture.Interlaced = true;
        cases.push_back(c);
    }
    // Seeds follow the order of the list, so each picture has its own samples and the same ones on
    // every run. A case put in the middle changes the samples of those after it.
    std::uint32_t seed = 1;
    for (ParityCase& c : cases) c.Picture.Seed = seed++;
    return cases;
}

// The decoder's rows of `bytes` are Qt's pixels, byte for byte.
void ExpectQtPixels(const std::vector<std::uint8_t>& bytes) {
    // RGBA8888 is four bytes a pixel in the order R, G, B, A with alpha not multiplied in, so its
    // scan lines can be compared with the decoder's rows as plain memory.
    const QImage qt =
        QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())))
            .convertToFormat(QImage::Format_RGBA8888);
    // A failed ASSERT returns from this function only; the caller's loop goes on with its next
    // picture.
    ASSERT_FALSE(qt.isNull());
    image::testing::HeldRows rows;
    const image::DecodeOutcome outcome = DecodePng(bytes, rows);
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    ASSERT_TRUE(rows.Complete());
    // The sizes have to agree before any row is compared, since the lengths and the row count
    // below are taken from Qt's image.
    ASSERT_EQ(rows.Width(), qt.width());
    ASSERT_EQ(rows.Height(), qt.height());
    for (int y = 0; y < qt.height(); ++y) {
        const std::uint8_t* expected = qt.constScanLine(y);
        if (std::memcmp(rows.Row(y), expected, static_cast<std::size_t>(qt.width()) * 4) == 0) continue;
        // Needs no bound: the row is known to differ, so the search stops before its end. A first
        // difference at byte 9 gives x = 2.
        int x = 0;
        while (std::memcmp(rows.Pixel(x, y), expected + 4 * x, 4) == 0) ++x;
        const std::uint8_t* ours = rows.Pixel(x, y);
        const std::uint8_t* theirs = expected + 4 * x;
        // The unary plus promotes each byte to int; without it the stream would print characters
        // instead of numbers.
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): RGBA " << +ours[0] << ' ' << +ours[1] << ' ' << +ours[2]
                      << ' ' << +ours[3] << ", Qt " << +theirs[0] << ' ' << +theirs[1] << ' ' << +theirs[2] << ' '
                      << +theirs[3];
        // One pixel is enough to report; a wholly wrong picture would otherwise add a failure for
        // each row.
        return;
    }
}

TEST(PngParityTest, PixelsAreQtsForEveryKindOfPicture) {
    for (const ParityCase& c : ParityCases()) {
        SCOPED_TRACE(c.Name);
        ExpectQtPixels(EncodePng(c.Picture));
    }
}

// tRNS chunks libpng's writer will not write: samples out of the bit depth's range (libpng warns
// and keeps them, matching no pixel), and a palette's alphas beyond its entries (libpng drops them).
TEST(PngParityTest, PixelsAreQtsForTransparencyLibpngWarnsAbout) {
    // Three rows of five RGB pixels, each row opened by filter byte 0, which means its bytes are
    // stored unfiltered.
    Bytes rows;
    for (int y = 0; y < 3; ++y) {
        rows.push_back(0);
        for (int i = 0; i < 15; ++i)
            rows.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? 44 : y * 50 + i));  // 300 is 44 + 256
    }
    // The same for 8-bit grey: every row is 44, 1, 44, 3, 44. A reader that cut the key 300 to its
    // low byte would make the first, third and fifth pixels transparent.
    Bytes greyRows;
    for (int y = 0; y < 3; ++y) {
        greyRows.push_back(0);
        for (int i = 0; i < 5; ++i) greyRows.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? 44 : i));
    }
    // Three rows of a filter byte and five indices. Both palette entries occur, so the alphas 0
    // and 100 both show, while the third alpha, 200, belongs to no entry.
    const Bytes indices = {0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1};
    auto chunk = [](std::string_view type, const Bytes& data) {
        Bytes out;
        PutChunk(out, type, data);
        return out;
    };
    // PLTE goes first because PNG requires it before tRNS; the two are joined into the one run of
    // bytes that PngOf is given.
    Bytes palette = chunk("PLTE", {10, 20, 30, 40, 50, 60});
    const Bytes longAlphas = chunk("tRNS", {0, 100, 200});
    palette.insert(palette.end(), longAlphas.begin(), longAlphas.end());
    const struct {
        const char* Name;
        Bytes File;
    } cases[] = {
        {"grey key 300",
         PngOf(IhdrData(5, 3, 8, PNG_COLOR_TYPE_GRAY), chunk("tRNS", {0x01, 0x2C}), ZlibStored(greyRows))},
        {"rgb key 300, 44, 44",
         PngOf(IhdrData(5, 3, 8, PNG_COLOR_TYPE_RGB), chunk("tRNS", {0x01, 0x2C, 0, 44, 0, 44}), ZlibStored(rows))},
        {"palette alphas past the palette",
         PngOf(IhdrData(5, 3, 8, PNG_COLOR_TYPE_PALETTE), palette, ZlibStored(indices))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectQtPixels(c.File);
    }
}

// Wants every third row and keeps those it takes.
class EveryThirdRow final : public image::RowSink {
public:
    // Starts every row as an empty vector, so a row never handed over can be told from one that
    // was. Take relies on this having run, both for the width and for the slots.
    void Begin(const image::RowLayout& layout) override {
        layout_ = layout;
        rows_.assign(static_cast<std::size_t>(layout.Height), {});
    }
    bool Wants(int y) const override { return y % 3 == 0; }
    // Copies the Width * 4 bytes, so the comparison after the decode does not depend on the
    // decoder's buffer.
    void Take(int y, const std::uint8_t* rgba) override {
        rows_[static_cast<std::size_t>(y)].assign(rgba, rgba + static_cast<std::size_t>(layout_.Width) * 4);
    }
    // Makes no check of its own; the test looks at each row instead.
    bool Complete() const override { return true; }
    const std::vector<std::uint8_t>& Row(int y) const { return rows_[static_cast<std::size_t>(y)]; }

private:
    image::RowLayout layout_;
    std::vector<std::vector<std::uint8_t>> rows_;
};

// Rows left out are not decoded into pixels (interlaced: not held); the rows taken are a full decode's.
TEST(PngParityTest, TheRowsASinkWantsAreThoseOfAFullDecode) {
    PngPicture grey = Of(37, 29, Grey, 2), rgba = Of(37, 29, Rgba, 16), palette = Paletted(37, 29, 8, 99);
    // Goes through pointers so that setting Interlaced changes the pictures themselves.
    for (PngPicture* p : {&grey, &rgba, &palette}) {
        for (const bool interlaced : {false, true}) {
            p->Interlaced = interlaced;
            SCOPED_TRACE(std::to_string(p->ColourType) + (interlaced ? ", interlaced" : ""));
            const std::vector<std::uint8_t> bytes = EncodePng(*p);
            image::testing::HeldRows full;
            EveryThirdRow some;
            ASSERT_TRUE(DecodePng(bytes, full).Ok);
            ASSERT_TRUE(DecodePng(bytes, some).Ok);
            for (int y = 0; y < p->Height; ++y) {
                // An empty row shows that Take was not called for it. A wanted row that was missed
                // fails below, where nothing is compared with 37 * 4 = 148 bytes.
                if (y % 3 != 0) {
                    EXPECT_TRUE(some.Row(y).empty()) << y;
                    continue;
                }
                EXPECT_EQ(some.Row(y), std::vector<std::uint8_t>(full.Row(y), full.Row(y) + p->Width * 4)) << y;
            }
        }
    }
}

// Qt 6.4 reads 16-bit truecolour with a tRNS key as if it had an alpha channel, taking six bytes a
// pixel as eight, and shows memory past the row: there is nothing to match. The decoder reads the
// key as every other format's: transparent where all three samples match it, samples rounded.
TEST(PngParityTest, SixteenBitTruecolourKeyIsTransparent) {
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        PngPicture p = Keyed(Of(13, 7, Rgb, 16), RgbKey(0x0102, 0xF0F0, 0x8000));
        p.Interlaced = interlaced;
        image::testing::HeldRows rows;
        const image::DecodeOutcome outcome = DecodePng(EncodePng(p), rows);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        // StoredRows depends only on the picture, seed included, so this call gives the very
        // samples EncodePng wrote, interlaced or not.
        const std::vector<std::vector<std::uint8_t>> stored = StoredRows(p);
        int keyed = 0;
        for (int y = 0; y < p.Height; ++y) {
            for (int x = 0; x < p.Width; ++x) {
                const std::uint8_t* s = &stored[static_cast<std::size_t>(y)][static_cast<std::size_t>(x) * 6];
                unsigned v[3];
                // PNG stores 16-bit samples high byte first: 0x01, 0x02 is 258.
                for (int c = 0; c < 3; ++c) v[c] = static_cast<unsigned>(s[2 * c] << 8 | s[2 * c + 1]);
                const bool key = v[0] == 0x0102 && v[1] == 0xF0F0 && v[2] == 0x8000;
                keyed += key;
                const std::uint8_t* got = rows.Pixel(x, y);
                // Rounds v * 255 / 65535 to the nearest integer: 0x8000 gives (32768 + 128) / 257
                // = 128. A keyed pixel keeps its colour, 1, 240, 128, and only its alpha becomes
                // 0.
                for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], (v[c] + 128) / 257) << x << ", " << y;
                EXPECT_EQ(got[3], key ? 0 : 255) << x << ", " << y;
            }
        }
        // Without a keyed pixel the alpha check would pass and show nothing about the key.
        EXPECT_GT(keyed, 0);
    }
}

}  // namespace
}  // namespace qelt::pngtest
