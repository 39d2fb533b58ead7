// The digitizer: which dots come out on, in which byte and bit, in both modes.
#include "image/preview/Digitizer.h"
#include "tests/image/RgbaPicture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace qelt::image {
namespace {

using testing::Blown;
using testing::RgbaPicture;
using testing::Show;

// Checks Digitize, which turns a painted Preview into the bytes of a DisplayBuffer, one bit a dot.
// The table-driven cases paint a small picture and compare bytes written out by hand. The later
// tests build the expected buffer themselves, from the colours the preview reports or from the
// picture's own dots, and compare whole buffers. They share one layout: dot (x, y) sits in byte 1
// + 128 * (y / 8) + x, at bit y % 8. A preview must be shown its picture before it is digitized,
// except where the background alone is under test.
constexpr Colour White = Rgb(255, 255, 255);
constexpr Colour Black = Rgb(0, 0, 0);
// A value that is neither 0x00 nor 0xFF, so a byte that Digitize skipped cannot pass for an
// all-off or all-on one.
constexpr std::uint8_t Untouched = 0x5A;

struct Dot {
    int x, y;
    Colour colour;
};

struct GoldenCase {
    const char* name;
    Colour fill;
    std::uint8_t alpha;  // of the fill
    std::vector<Dot> dots;
    bool inverse;
    std::uint8_t expectedFill;               // every image byte not listed below
    // For example (5, 42) lies in page 5 at bit 2, so the index is 1 + 128 * 5 + 5 = 646 and the
    // byte 0x04.
    std::map<int, std::uint8_t> expectedAt;  // DisplayBuffer index -> byte
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of GoldenCase. The
// mode is added because normal and inverse cases share a name.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name << (c.inverse ? " (inverse)" : ""); }

class DigitizerGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(DigitizerGolden, GivesTheExpectedBytes) {
    const GoldenCase& c = GetParam();
    RgbaPicture picture(128, 64, c.fill, c.alpha);
    // Dots go on after the fill and are opaque even where the fill's alpha is 0, which the last
    // case relies on.
    for (const Dot& d : c.dots) picture.Set(d.x, d.y, d.colour);
    Preview preview;
    Show(preview, picture);

    DisplayBuffer buffer;
    buffer.fill(Untouched);
    Digitize(preview, c.inverse, buffer);

    // The image fills indices 1 to 1024 only. The byte before it and the bytes after it must keep
    // what the caller put there.
    EXPECT_EQ(buffer[0], Untouched);
    for (int i = 1025; i <= DisplayBufferLast; ++i) ASSERT_EQ(buffer[i], Untouched) << "index " << i;
    for (int i = 1; i <= ImageBytes; ++i) {
        // In inverse cases the listed byte is the one with a bit cleared: 0xFE at index 1 for a
        // dark dot at (0, 0).
        const auto it = c.expectedAt.find(i);
        ASSERT_EQ(buffer[i], it == c.expectedAt.end() ? c.expectedFill : it->second) << "index " << i;
    }
}

// 9999, 10000 and 10001 as colours: red + 256 * green.
constexpr Colour C9999 = Rgb(15, 39, 0);
// Neither below nor above the threshold, so both modes leave the dot off: inverse is not simply
// the complement of normal.
constexpr Colour C10000 = Rgb(16, 39, 0);
constexpr Colour C10001 = Rgb(17, 39, 0);

// Blue weighs 65536, so even Rgb(0, 0, 1) counts as light, while Rgb(255, 38, 0) is 255 + 256 * 38
// = 9983 and counts as dark.
INSTANTIATE_TEST_SUITE_P(
    Cases, DigitizerGolden,
    ::testing::Values(
        GoldenCase{"all white", White, 255, {}, false, 0x00, {}},
        GoldenCase{"all white", White, 255, {}, true, 0xFF, {}},
        GoldenCase{"all black", Black, 255, {}, false, 0xFF, {}},
        GoldenCase{"all black", Black, 255, {}, true, 0x00, {}},
        GoldenCase{"dark at (0,0)", White, 255, {{0, 0, Black}}, false, 0x00, {{1, 0x01}}},
        GoldenCase{"dark at (0,0)", White, 255, {{0, 0, Black}}, true, 0xFF, {{1, 0xFE}}},
        GoldenCase{"dark at (0,7)", White, 255, {{0, 7, Black}}, false, 0x00, {{1, 0x80}}},
        GoldenCase{"dark at (0,8)", White, 255, {{0, 8, Black}}, false, 0x00, {{129, 0x01}}},
        GoldenCase{"dark at (127,63)", White, 255, {{127, 63, Black}}, false, 0x00, {{1024, 0x80}}},
        GoldenCase{"dark at (127,63)", White, 255, {{127, 63, Black}}, true, 0xFF, {{1024, 0x7F}}},
        GoldenCase{"dark at (5,42)", White, 255, {{5, 42, Black}}, false, 0x00, {{646, 0x04}}},
        GoldenCase{"dark at (0,0) and (0,1)", White, 255, {{0, 0, Black}, {0, 1, Black}}, false, 0x00, {{1, 0x03}}},
        GoldenCase{"all 9999", C9999, 255, {}, false, 0xFF, {}}, GoldenCase{"all 9999", C9999, 255, {}, true, 0x00, {}},
        GoldenCase{"all 10000", C10000, 255, {}, false, 0x00, {}},
        GoldenCase{"all 10000", C10000, 255, {}, true, 0x00, {}},
        GoldenCase{"all 10001", C10001, 255, {}, false, 0x00, {}},
        GoldenCase{"all 10001", C10001, 255, {}, true, 0xFF, {}},
        GoldenCase{"green 38 red 255 is dark", Rgb(255, 38, 0), 255, {}, false, 0xFF, {}},
        GoldenCase{"dark blue", Rgb(0, 0, 1), 255, {}, false, 0x00, {}},
        GoldenCase{"dark blue", Rgb(0, 0, 1), 255, {}, true, 0xFF, {}},
        GoldenCase{"transparent reads the background", Black, 0, {}, false, 0x00, {}},
        GoldenCase{"transparent reads the background", Black, 0, {}, true, 0xFF, {}},
        GoldenCase{"opaque dot on transparent", Black, 0, {{0, 8, Black}}, false, 0x00, {{129, 0x01}}}));

// Compares Digitize with a plain dot-by-dot reading, so any shortcut it takes through the pixels
// must still pick the same colour as ColourAt.
TEST(Digitizer, MatchesReadingEveryDotThroughColourAt) {
    // A raster of colours around the threshold, set pixel for pixel (a 337 x 167 picture maps 1:1).
    std::mt19937 random(7);
    // Seven neighbouring values with the threshold in the middle: reading a wrong pixel is likely
    // to flip a dot, and exact equality comes up often.
    std::uniform_int_distribution<int> offset(-3, 3);
    RgbaPicture raster(Preview::PixelWidth, Preview::PixelHeight);
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x) raster.Set(x, y, static_cast<Colour>(Threshold + offset(random)));
    Preview preview;
    Show(preview, raster);

    for (bool inverse : {false, true}) {
        // Starts zeroed, as does the actual buffer, so comparing them whole also catches a write
        // outside the image bytes.
        DisplayBuffer expected{};
        for (int page = 0; page < 8; ++page)
            for (int x = 0; x < 128; ++x)
                for (int k = 0; k < 8; ++k) {
                    const Colour c = preview.ColourAt(x, page * 8 + k);
                    // Both comparisons are strict, so a colour equal to the threshold sets no bit
                    // in either mode.
                    if (inverse ? c > Threshold : c < Threshold)
                        expected[1 + 128 * page + x] |= static_cast<std::uint8_t>(1 << k);
                }
        DisplayBuffer actual{};
        Digitize(preview, inverse, actual);
        EXPECT_EQ(actual, expected) << (inverse ? "inverse" : "normal");
    }
}

TEST(Digitizer, PictureDotsAndTheirBlownUpBlocksGiveTheSameImage) {
    std::mt19937 random(11);
    RgbaPicture dots(128, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) dots.Set(x, y, (random() & 1) ? Black : White);

    for (bool inverse : {false, true}) {
        DisplayBuffer expected{};
        // Takes the expected bits from the dots themselves and not from the preview, so a mistake
        // in how the preview scales the picture shows up too.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                if ((dots.At(x, y) == Black) != inverse)
                    expected[1 + 128 * (y / 8) + x] |= static_cast<std::uint8_t>(1 << (y % 8));

        // The factors give pictures of 128 x 64 and 256 x 128, and both must end in the same
        // bytes.
        for (int factor : {1, 2}) {
            Preview preview;
            Show(preview, Blown(dots, factor));
            DisplayBuffer actual{};
            Digitize(preview, inverse, actual);
            EXPECT_EQ(actual, expected) << "factor " << factor << (inverse ? " inverse" : "");
        }
    }
}

TEST(Digitizer, NeverPaintedPreviewReadsItsBackground) {
    for (Colour back : {Preview::DefaultBackColor, Black}) {
        Preview preview(back);
        DisplayBuffer buffer{};
        // Inverse mode gives the light default background 0xFF and black 0x00, with no Show call
        // before it.
        Digitize(preview, true, buffer);
        const std::uint8_t expected = back == Black ? 0x00 : 0xFF;
        for (int i = 1; i <= ImageBytes; ++i) ASSERT_EQ(buffer[i], expected) << "index " << i;
    }
}

}  // namespace
}  // namespace qelt::image
