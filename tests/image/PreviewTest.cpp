// The preview raster: where pictures land, how they blend, and what ColourAt reads back.
#include "image/preview/Preview.h"
#include "tests/image/RgbaPicture.h"
#include "testing/pictures/DrawStretched.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qelt::image {
namespace {

using testing::Blown;
using testing::RgbaPicture;
using testing::Show;

constexpr int W = Preview::ScaleWidth;
constexpr int H = Preview::ScaleHeight;

// Channels computed from coordinates, each already within 0..255.
Colour Channels(int r, int g, int b) {
    // The casts keep only the low eight bits, so a 256 would turn into 0 and two different
    // coordinates could end up with the same colour.
    return Rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}

// A different colour at every one of the 128 x 64 pixels.
RgbaPicture DistinctDots() {
    RgbaPicture picture(W, H);
    // Red alone carries x and green alone carries y, so no two pixels are equal whatever blue
    // holds. Blue needs its mask because the sum reaches 127 * 7 + 63 * 13 = 1708.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) picture.Set(x, y, Channels(x, y, (x * 7 + y * 13) & 0xFF));
    return picture;
}

TEST(PreviewMapping, EveryDotReadsItsOwnPixelOrBlock) {
    const RgbaPicture dots = DistinctDots();
    const struct {
        const char* name;
        RgbaPicture picture;
    } cases[] = {{"128x64", dots}, {"256x128 of 2x2 blocks", Blown(dots, 2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opaque pixels must hide the background completely, so the same dots are expected over
        // both colours.
        for (Colour back : {Preview::DefaultBackColor, Rgb(0, 0, 0)}) {
            Preview preview(back);
            Show(preview, c.picture);
            int wrong = 0;
            // The && counts a dot only when it differs. Counting goes on past five but printing
            // stops there, so a wholly wrong raster does not report 8192 dots one by one.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (preview.ColourAt(x, y) != dots.At(x, y) && ++wrong <= 5)
                        ADD_FAILURE() << "dot (" << x << ", " << y << ")";
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(PreviewMapping, SqueezedAndStretchedPicturesCoverTheWholeRaster) {
    const Colour ink = Rgb(10, 20, 30);
    // In turn: ten columns to a dot, one pixel to 2 x 2 dots, one pixel for everything, and a size
    // that is no whole multiple of the raster. With a single ink, a dot that was missed or mixed
    // with the background at an edge stands out.
    for (const auto& [w, h] : {std::pair{1280, 64}, std::pair{64, 32}, std::pair{1, 1}, std::pair{337, 167}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Preview preview;
        Show(preview, RgbaPicture(w, h, ink));
        for (Colour c : preview.Pixels()) ASSERT_EQ(c, ink);
    }
}

TEST(PreviewMapping, SqueezeAndStretchSampleTheMatchingSourceArea) {
    // Columns of the 1280-wide picture carry their own index; rows of the 64 x 32 one carry (x, y).
    RgbaPicture wide(1280, 64);
    // A column number up to 1279 does not fit one channel, so red takes its low byte and green its
    // high byte: column 1279 is red 255, green 4.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 1280; ++x) wide.Set(x, y, Channels(x & 0xFF, x >> 8, y));
    RgbaPicture small(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) small.Set(x, y, Channels(x, y, 1));

    Preview squeezed;
    Show(squeezed, wide);
    Preview stretched;
    Show(stretched, small);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const Colour s = squeezed.ColourAt(x, y);
            // Puts the column number together again from red in bits 0 to 7 and green in bits 8 to
            // 15: red 255 and green 4 give 255 + 4 * 256 = 1279.
            const int column = static_cast<int>((s & 0xFF) | ((s >> 8) & 0xFF) << 8);
            // Any one of the ten columns under a dot passes, but their average need not. Dot 25
            // covers columns 250 to 259, where red wraps to 0; the averages, red 152 and green 0,
            // would read as column 152 and give 15.
            ASSERT_EQ(column / 10, x) << "squeezed dot (" << x << ", " << y << ")";
            ASSERT_EQ(static_cast<int>(s >> 16), y);
            ASSERT_EQ(stretched.ColourAt(x, y), Channels(x / 2, y / 2, 1))
                << "stretched dot (" << x << ", " << y << ")";
        }
    }
}

TEST(PreviewBlending, TransparencyBlendsOverWhatTheRasterHolds) {
    const Colour back = Rgb(191, 205, 219);
    const Colour red = Rgb(255, 0, 0);
    const struct {
        std::uint8_t alpha;
        bool overRed;  // a red picture was drawn first
        // The picture drawn is black and adds nothing itself, so each channel is what was there
        // times (255 - alpha), rounded: alpha 1 over 191 gives (191 * 254 + 127) / 255 = 190.
        Colour expected;
    } cases[] = {
        {0, false, back},
        {255, false, Rgb(0, 0, 0)},
        {128, false, Rgb(95, 102, 109)},  // (c * 127 + 127) / 255 per channel
        {0, true, red},
        {128, true, Rgb(127, 0, 0)},
        {1, false, Rgb(190, 204, 218)},
        {14, false, Rgb(181, 194, 207)},  // rounded to nearest; cutting the fraction off gives 180, 193, 206
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alpha " << int(c.alpha) << (c.overRed ? " over red" : ""));
        Preview preview(back);
        // With red already in place, a blend that started from the background instead would give
        // (95, 102, 109) at alpha 128, not (127, 0, 0).
        if (c.overRed) qelt::testing::DrawStretched(preview, RgbaPicture(3, 3, red), 0, 0, W, H);
        qelt::testing::DrawStretched(preview, RgbaPicture(5, 2, Rgb(0, 0, 0), c.alpha), 0, 0, W, H);
        EXPECT_EQ(preview.ColourAt(0, 0), c.expected);
        EXPECT_EQ(preview.ColourAt(127, 63), c.expected);
    }
}

TEST(PreviewBlending, ClearBringsBackTheBackground) {
    Preview preview(Rgb(1, 2, 3));
    // Something has to be drawn first, or the check would pass on a raster that Clear never
    // touched.
    qelt::testing::DrawStretched(preview, RgbaPicture(4, 4, Rgb(200, 0, 0)), 0, 0, W, H);
    preview.Clear();
    for (Colour c : preview.Pixels()) ASSERT_EQ(c, Rgb(1, 2, 3));
}

TEST(PreviewClipping, RectanglesPartlyOutsideAreClipped) {
    // Quadrants of a 2 x 2 picture tell which part of it landed where.
    RgbaPicture quads(2, 2);
    quads.Set(0, 0, Rgb(1, 0, 0));
    quads.Set(1, 0, Rgb(2, 0, 0));
    quads.Set(0, 1, Rgb(3, 0, 0));
    quads.Set(1, 1, Rgb(4, 0, 0));
    const Colour back = Preview::DefaultBackColor;

    Preview lowerRight;
    // The rectangle keeps its full size and is only moved, so each quadrant stays 64 x 32 and just
    // the first one lands on the raster. Squeezing the picture into the visible part would put
    // quadrant 4 at (127, 63).
    qelt::testing::DrawStretched(lowerRight, quads, 64, 32, W, H);
    EXPECT_EQ(lowerRight.ColourAt(0, 0), back);
    EXPECT_EQ(lowerRight.ColourAt(63, 31), back);
    EXPECT_EQ(lowerRight.ColourAt(64, 32), Rgb(1, 0, 0));
    EXPECT_EQ(lowerRight.ColourAt(127, 63), Rgb(1, 0, 0));

    Preview upperLeft;
    qelt::testing::DrawStretched(upperLeft, quads, -64, -32, W, H);
    EXPECT_EQ(upperLeft.ColourAt(0, 0), Rgb(4, 0, 0));
    EXPECT_EQ(upperLeft.ColourAt(63, 31), Rgb(4, 0, 0));
    EXPECT_EQ(upperLeft.ColourAt(64, 32), back);
}

TEST(PreviewClipping, EmptyOrOutsideRectanglesDrawNothing) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Besides zero, negative and NaN sizes there are rectangles that only touch an edge, such as x
    // = 128, and one at (10, 10) too small to reach the centre of a dot.
    const struct {
        double x, y, w, h;
    } cases[] = {
        {0, 0, 0, 64},      {0, 0, 128, 0},       {0, 0, -128, 64},  {0, 0, 128, -64}, {10, 10, 0.001, 0.001},
        {128, 0, 128, 64},  {0, 64, 128, 64},     {-500, 0, 10, 64}, {0, 0, nan, 64},  {nan, 0, 128, 64},
        {0, -inf, 128, 64}, {1e300, 0, 1e300, 1}, {0, 0, 128, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << ", " << c.w << ", " << c.h);
        Preview preview;
        qelt::testing::DrawStretched(preview, RgbaPicture(3, 3, Rgb(0, 0, 0)), c.x, c.y, c.w, c.h);
        EXPECT_EQ(preview.Pixels(), Preview().Pixels());
    }
}

TEST(PreviewClipping, HugeRectanglesStayInBounds) {
    // Far larger than the raster on every side: the middle of the picture covers it all.
    Preview preview;
    qelt::testing::DrawStretched(preview, RgbaPicture(3, 3, Rgb(9, 9, 9)), -1e300, -1e300, 1e301, 1e301);
    // This picture covers the one before, so the loop below sees its colour alone; the draw at
    // 1e300 has to get through coordinates no integer type can hold.
    qelt::testing::DrawStretched(preview, RgbaPicture(3, 3, Rgb(7, 7, 7)), -1e9, -1e9, 2e9, 2e9);
    for (Colour c : preview.Pixels()) ASSERT_EQ(c, Rgb(7, 7, 7));
}

TEST(PreviewColourAt, PointsOffTheRasterReadTheBackground) {
    Preview preview(Rgb(5, 6, 7));
    qelt::testing::DrawStretched(preview, RgbaPicture(1, 1, Rgb(0, 0, 0)), 0, 0, W, H);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with everything, so a test for "below 0 or at least 128" would let it
    // through. Only the first pair names its type, and the list takes it from there.
    for (const auto& [x, y] :
         {std::pair{-1.0, 0.0}, {0.0, -1.0}, {128.0, 0.0}, {0.0, 64.0}, {nan, 0.0}, {1e300, 1e300}})
        EXPECT_EQ(preview.ColourAt(x, y), Rgb(5, 6, 7)) << x << ", " << y;
    EXPECT_EQ(preview.ColourAt(127.5, 63.5), Rgb(0, 0, 0));  // still the last pixel
}

}  // namespace
}  // namespace qelt::image
