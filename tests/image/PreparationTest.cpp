// Preparing a picture for the dots: area averaging, placing and turning, thresholds and dithers.
#include "image/preview/Digitizer.h"
#include "image/decode/PictureMemory.h"
#include "image/prepare/Dithering.h"
#include "image/prepare/PreparePicture.h"
#include "tests/image/RgbaPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qelt::image {
namespace {

using testing::RgbaPicture;

Colour Grey(int level) {
    return Rgb(static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level));
}

Preparation WithTone(Dither method, std::optional<double> threshold = std::nullopt) {
    Preparation p;
    p.Levels.Method = method;
    p.Levels.Threshold = threshold;
    return p;
}

int Lit(const Dots& dots) {
    int lit = 0;
    for (const std::uint8_t dot : dots.Values()) lit += dot;
    return lit;
}

// The dots as text, one line per row, '#' for a dot that is on.
std::string Rows(const Dots& dots, int top, int bottom, int left, int right) {
    std::string text;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) text += DotAt(dots, x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

TEST(Preparation, BayerOnMidGreyIsTheCheckerboardOfItsUpperHalf) {
    const Dots dots = PreparePicture(RgbaPicture(128, 64, Grey(128)), WithTone(Dither::Bayer), false);
    DisplayBuffer buffer{};
    PackDots(dots, buffer);
    // Index 32 and up light the dots where x + y is odd: bits 1, 3, 5, 7 in even columns.
    for (int n = 1; n <= ImageBytes; ++n)
        ASSERT_EQ(buffer[static_cast<std::size_t>(n)], (n - 1) % 2 == 0 ? 0xAA : 0x55) << n;

    EXPECT_EQ(Lit(PreparePicture(RgbaPicture(128, 64, Grey(0)), WithTone(Dither::Bayer), false)), DotCount);
    EXPECT_EQ(Lit(PreparePicture(RgbaPicture(128, 64, Grey(255)), WithTone(Dither::Bayer), false)), 0);
}

TEST(Preparation, ThresholdOnAGreyRampLightsTheColumnsBelowIt) {
    // Column x has level 2x: below 128 are the columns 0 to 63.
    RgbaPicture ramp(128, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) ramp.Set(x, y, Grey(2 * x));
    const std::pair<double, int> cases[] = {{128, 64}, {127.5, 64}, {2, 1}, {0, 0}, {255, 128}, {127, 64}, {126, 63}};
    for (const auto& [threshold, boundary] : cases) {
        const Dots dots = PreparePicture(ramp, WithTone(Dither::None, threshold), false);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                ASSERT_EQ(DotAt(dots, x, y), x < boundary ? 1 : 0) << threshold << " at " << x;
        const Dots inverse = PreparePicture(ramp, WithTone(Dither::None, threshold), true);
        EXPECT_EQ(Lit(inverse), DotCount - 64 * boundary) << threshold;
    }
}

TEST(Preparation, ErrorDiffusionLightsAsManyDotsAsTheGreyIsDark) {
    // 2 x 2 pixels of 127 and 128 per dot average to exactly half way.
    RgbaPicture half(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) half.Set(x, y, Grey((x + y) % 2 == 0 ? 127 : 128));
    const int floyd = Lit(PreparePicture(half, WithTone(Dither::FloydSteinberg), false));
    EXPECT_NEAR(floyd, 4096, 4);
    for (const Dither method : {Dither::FloydSteinberg, Dither::Atkinson}) {
        EXPECT_EQ(Lit(PreparePicture(RgbaPicture(128, 64, Grey(0)), WithTone(method), false)), DotCount);
        EXPECT_EQ(Lit(PreparePicture(RgbaPicture(128, 64, Grey(255)), WithTone(method), false)), 0);
    }
    // Atkinson drops a quarter of the error, so it lights fewer dots of a mid grey, but some.
    const int atkinson = Lit(PreparePicture(half, WithTone(Dither::Atkinson), false));
    EXPECT_GT(atkinson, 3000);
    EXPECT_LT(atkinson, 5200);
}

// The textbook diffusion, each share written into the levels at once, on every size and edge: the
// dithers must give its dots to the bit.
TEST(Preparation, ErrorDiffusionIsTheTextbooksToTheBit) {
    struct Share {
        int Dx, Dy;
        double Part;
    };
    const std::vector<Share> floyd{{1, 0, 7.0 / 16}, {-1, 1, 3.0 / 16}, {0, 1, 5.0 / 16}, {1, 1, 1.0 / 16}};
    const std::vector<Share> atkinson{{1, 0, 0.125}, {2, 0, 0.125}, {-1, 1, 0.125},
                                      {0, 1, 0.125}, {1, 1, 0.125}, {0, 2, 0.125}};
    const auto textbook = [](Levels work, const std::vector<Share>& shares) {
        Dots dots(work.Size());
        for (int y = 0; y < work.Height(); ++y)
            for (int x = 0; x < work.Width(); ++x) {
                const bool on = work.At(x, y) < 127.5;
                dots.At(x, y) = on ? 1 : 0;
                const double error = work.At(x, y) - (on ? 0.0 : 255.0);
                for (const Share& s : shares)
                    if (x + s.Dx >= 0 && x + s.Dx < work.Width() && y + s.Dy < work.Height())
                        work.At(x + s.Dx, y + s.Dy) += error * s.Part;
            }
        return dots;
    };
    // clang-format off
    const DotSize sizes[] = {{128, 64}, {1, 1}, {2, 1}, {3, 1}, {1, 9}, {2, 3}, {5, 7}, {1024, 2}};
    // clang-format on
    std::uint32_t seed = 99;
    for (const DotSize size : sizes) {
        SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
        Levels levels(size);
        for (double& level : levels.Values()) level = ((seed = seed * 1103515245u + 12345u) >> 8) % 25600 / 100.0;
        Levels work = levels;
        EXPECT_EQ(FloydSteinberg(work).Values(), textbook(levels, floyd).Values());
        work = levels;
        EXPECT_EQ(Atkinson(work).Values(), textbook(levels, atkinson).Values());
    }
}

TEST(Preparation, ContainLetterboxesWithTheBackground) {
    struct Case {
        int width, height;
        int left, right, top, bottom;  // where the black picture lands
    } cases[] = {
        {256, 64, 0, 128, 16, 48},  // twice as wide as the display: bars above and below
        {64, 128, 48, 80, 0, 64},   // taller than wide: bars left and right
        {128, 64, 0, 128, 0, 64},   // the display's own shape: no bars
    };
    for (const Case& c : cases) {
        for (const bool blackBars : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                         (blackBars ? " black" : " white"));
            Preparation p = WithTone(Dither::None, 128);
            p.Shape.Placement = Fit::Contain;
            p.Shape.BlackBackground = blackBars;
            const Dots dots = PreparePicture(RgbaPicture(c.width, c.height, Grey(0)), p, false);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 128; ++x) {
                    const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                    ASSERT_EQ(DotAt(dots, x, y), inside || blackBars ? 1 : 0) << x << ", " << y;
                }
        }
    }
}

TEST(Preparation, CoverCropsTheCentreAndNonePlacesOneToOne) {
    // A 64 x 64 picture: its left half black, right half white.
    RgbaPicture halves(64, 64, Grey(255));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) halves.Set(x, y, Grey(0));
    Preparation p = WithTone(Dither::None, 128);
    p.Shape.Placement = Fit::Cover;  // scaled to 128 x 128, rows 32 to 95 shown
    EXPECT_EQ(Rows(PreparePicture(halves, p, false), 0, 1, 60, 68), "####....\n");
    p.Shape.Placement = Fit::None;
    EXPECT_EQ(Rows(PreparePicture(halves, p, false), 0, 1, 28, 36), "####....\n");
    EXPECT_EQ(Rows(PreparePicture(halves, p, false), 0, 1, 62, 66), "....\n");  // white beyond the picture
    p.Shape.OffsetX = 10;
    p.Shape.OffsetY = 3;
    const Dots moved = PreparePicture(halves, p, false);
    EXPECT_EQ(Rows(moved, 2, 4, 8, 12), "....\n..##\n");
    EXPECT_EQ(Rows(moved, 3, 4, 40, 44), "##..\n");
}

// What the preparation lets a decoder shrink a picture to: two pixels a dot each way as placed, in
// the orientation the decoder delivers; nothing at all where it is placed pixel for pixel.
TEST(Preparation, AsksTheDecoderForTwoPixelsADotAsThePictureIsPlaced) {
    const struct {
        const char* Name;
        int Width, Height;
        Fit Placement;
        int Rotate;
        Orientation Turn;
        DotSize Size;
        PixelSize Expected;
    } cases[] = {
        {"stretched", 4000, 3000, Fit::Stretch, 0, {}, {}, {256, 128}},
        {"turned a quarter", 4000, 3000, Fit::Stretch, 90, {}, {}, {128, 256}},
        {"stored on its side", 3000, 4000, Fit::Stretch, 0, Orientation::FromExif(6), {}, {128, 256}},
        {"both turns", 3000, 4000, Fit::Stretch, 270, Orientation::FromExif(6), {}, {256, 128}},
        {"letterboxed", 4000, 1000, Fit::Contain, 0, {}, {}, {256, 64}},      // 128 x 16 dots
        {"cropped", 4000, 1000, Fit::Cover, 0, {}, {}, {512, 128}},           // 512 x 64 dots, 128 shown
        {"pixel for pixel", 4000, 3000, Fit::None, 0, {}, {}, {8000, 6000}},  // more than it has
        {"a size of its own", 4000, 3000, Fit::Stretch, 0, {}, {1000, 40}, {2000, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Preparation p = WithTone(Dither::FloydSteinberg);
        p.Shape.Placement = c.Placement;
        p.Shape.Rotate = c.Rotate;
        p.Shape.Size = c.Size;
        const PreparedDots dots(p, false);
        EXPECT_EQ(dots.LeastSize({c.Width, c.Height, c.Turn}), c.Expected);
    }
}

TEST(Preparation, RotateAndFlipMoveASingleDotWhereTheyShould) {
    RgbaPicture one(64, 64, Grey(255));
    one.Set(10, 3, Grey(0));
    struct Case {
        int rotate;
        bool flipH, flipV;
        int x, y;
    } cases[] = {
        {0, false, false, 10, 3}, {90, false, false, 60, 10}, {180, false, false, 53, 60}, {270, false, false, 3, 53},
        {0, true, false, 53, 3},  {0, false, true, 10, 60},   {90, true, false, 3, 10},    {0, true, true, 53, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rotate " + std::to_string(c.rotate) + (c.flipH ? " h" : "") + (c.flipV ? " v" : ""));
        Preparation p = WithTone(Dither::None, 128);
        p.Shape.Placement = Fit::None;
        p.Shape.Rotate = c.rotate;
        p.Shape.FlipH = c.flipH;
        p.Shape.FlipV = c.flipV;
        const Dots dots = PreparePicture(one, p, false);
        EXPECT_EQ(Lit(dots), 1);
        EXPECT_EQ(DotAt(dots, c.x, c.y), 1);
    }
}

TEST(Preparation, AreaAveragingKeepsAThinLineThatSamplingLoses) {
    // 1024 x 512: every dot covers 8 x 8 pixels. One black column and one black row.
    RgbaPicture lines(1024, 512, Grey(255));
    for (int y = 0; y < 512; ++y) lines.Set(501, y, Grey(0));
    for (int x = 0; x < 1024; ++x) lines.Set(x, 205, Grey(0));

    Preview preview;
    testing::Show(preview, lines);
    DisplayBuffer sampled{};
    Digitize(preview, false, sampled);
    EXPECT_EQ(Lit(UnpackDots(sampled)), 0) << "the window's sampling would have kept the lines";

    Preparation p;
    p.Levels.AutoThreshold = true;
    const Dots dots = PreparePicture(lines, p, false);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(DotAt(dots, x, y), x == 62 || y == 25 ? 1 : 0) << x << ", " << y;
}

TEST(Preparation, OtsusLevelIsThePicturesOwnWhateverTheBarsAround) {
    // Photo-like: smooth light and mid tones with a little grain, nothing as light as white bars
    // or as dark as black ones.
    RgbaPicture photo(200, 200);
    std::uint32_t grain = 12345;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            grain = grain * 1103515245 + 12345;
            const double shade = 0.5 + 0.5 * std::sin(x / 17.0) * std::cos(y / 23.0);
            const auto v = static_cast<std::uint8_t>(90 + 120 * shade + static_cast<double>(grain >> 28));
            photo.Set(x, y, Grey(v));
        }
    Preparation alone;
    alone.Levels.AutoThreshold = true;
    alone.Shape.Size = {64, 64};
    const Dots inside = PreparePicture(photo, alone, false);
    ASSERT_GT(Lit(inside), 64 * 64 / 5);
    ASSERT_LT(Lit(inside), 64 * 64 * 4 / 5);

    for (const bool black : {false, true}) {
        SCOPED_TRACE(black ? "black bars" : "white bars");
        Preparation contained;
        contained.Levels.AutoThreshold = true;
        contained.Shape.Placement = Fit::Contain;
        contained.Shape.BlackBackground = black;
        contained.GeometryGiven = true;
        const Dots dots = PreparePicture(photo, contained, false);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                const int expected = x < 32 || x >= 96 ? (black ? 1 : 0) : DotAt(inside, x - 32, y);
                ASSERT_EQ(DotAt(dots, x, y), expected) << x << ", " << y;
            }
    }
}

TEST(Preparation, TransparentPixelsShowTheBackgroundAndToneOptionsShiftTheLevels) {
    const RgbaPicture clear(128, 64, Grey(0), 0);
    Preparation p = WithTone(Dither::None, 128);
    EXPECT_EQ(Lit(PreparePicture(clear, p, false)), 0);
    p.Shape.BlackBackground = true;
    EXPECT_EQ(Lit(PreparePicture(clear, p, false)), DotCount);

    // Level 100 is below 128; brightness or gamma can lift it above; contrast only moves it about
    // mid grey, 127.5 at -100.
    const RgbaPicture grey(128, 64, Grey(100));
    const struct {
        double brightness, contrast, gamma;
        bool lit;
    } cases[] = {{0, 0, 1, true},  {20, 0, 1, false}, {-20, 0, 1, true}, {0, -100, 1, true},
                 {0, 50, 1, true}, {0, 0, 2, false},  {0, 0, 0.5, true}};
    for (const auto& c : cases) {
        Preparation t = WithTone(Dither::None, 128);
        t.Levels.Brightness = c.brightness;
        t.Levels.Contrast = c.contrast;
        t.Levels.Gamma = c.gamma;
        EXPECT_EQ(Lit(PreparePicture(grey, t, false)), c.lit ? DotCount : 0)
            << c.brightness << " " << c.contrast << " " << c.gamma;
    }
}

// A picture fed straight into the sink, one row at a time: row y is black above `split`, white below.
Dots FedDots(int width, int height, int split, const Preparation& p, std::uint64_t& mostMemory) {
    PreparedDots dots(p, false);
    dots.Begin({width, height, {}});
    std::vector<std::uint8_t> black(4 * static_cast<std::size_t>(width), 0), white(black.size(), 255);
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    for (int y = 0; y < height; ++y) {
        EXPECT_TRUE(dots.Wants(y)) << y;
        dots.Take(y, (y < split ? black : white).data());
        mostMemory = std::max(mostMemory, PictureMemoryInUse());
    }
    EXPECT_TRUE(dots.Complete());
    return dots.Result();
}

TEST(Preparation, TallAndWidePicturesAreAveragedInMemoryOfTheDotsSize) {
    // Five million rows (or columns) once took 64 bytes each from the picture budget and were
    // refused; every placing takes them now, and the dots say where the black half went.
    struct Case {
        const char* what;
        int width, height, split;
        Fit fit;
        int rotate;
        int litRows, litColumns;  // the black part: its first rows and columns
    } cases[] = {
        {"1 x 5000000 stretched", 1, 5'000'000, 2'500'000, Fit::Stretch, 0, 32, 128},
        {"1 x 5000000 turned", 1, 5'000'000, 2'500'000, Fit::Stretch, 90, 64, 64},
        {"5000000 x 2 stretched, upper row black", 5'000'000, 2, 1, Fit::Stretch, 0, 32, 128},
        {"5000000 x 2 contained: too thin to darken a dot", 5'000'000, 2, 1, Fit::Contain, 0, 0, 0},
        {"2 x 3000000 covered: the middle rows, all white", 2, 3'000'000, 1'000'000, Fit::Cover, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Preparation p = WithTone(Dither::None, 128);
        p.GeometryGiven = true;
        p.Shape.Placement = c.fit;
        p.Shape.Rotate = c.rotate;
        std::uint64_t mostMemory = 0;
        const Dots dots = FedDots(c.width, c.height, c.split, p, mostMemory);
        EXPECT_EQ(mostMemory, 0u);
        int lit = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                // Turned a quarter clockwise, the top rows become the right-hand columns.
                const bool dark = c.rotate == 90 ? x >= 128 - c.litColumns : y < c.litRows && x < c.litColumns;
                ASSERT_EQ(DotAt(dots, x, y), dark && c.litRows > 0 ? 1 : 0) << x << ", " << y;
                lit += DotAt(dots, x, y);
            }
        EXPECT_EQ(lit, c.litRows * c.litColumns);
    }
}

TEST(Preparation, PlacingAloneKeepsTheWindowsColourRule) {
    // Navy is light under the window's rule (any blue counts) and dark by luminance.
    const RgbaPicture navy(128, 64, Rgb(0, 0, 128));
    Preparation p;
    p.GeometryGiven = true;
    EXPECT_EQ(Lit(PreparePicture(navy, p, false)), 0);
    EXPECT_EQ(Lit(PreparePicture(navy, p, true)), DotCount);
    p.Levels.Threshold = 128;
    EXPECT_EQ(Lit(PreparePicture(navy, p, false)), DotCount);
}

// The next frame of an animation changes part of the picture: only the rows of the dots it
// reaches are asked for again, and the dots come out as a preparation of the changed picture from
// nothing.
TEST(Preparation, AChangedFrameMakesAgainOnlyTheDotsItReaches) {
    struct Case {
        const char* what;
        int width, height;
        Fit fit;
        int rotate;
        bool flip;
        Orientation turn;
        Dither method;
        PixelArea changed;
        int mostWanted;  // rows wanted again at most
    } cases[] = {
        {"taller than the display, a split row's dots",
         300,
         1000,
         Fit::Stretch,
         0,
         false,
         {},
         Dither::FloydSteinberg,
         {0, 500, 300, 503},
         3 * 1000 / 64 + 2},
        {"a few columns of a few rows",
         3000,
         1000,
         Fit::Stretch,
         0,
         false,
         {},
         Dither::FloydSteinberg,
         {1000, 500, 1003, 503},
         3 * 1000 / 64 + 2},
        {"the first and last rows", 300, 1000, Fit::Stretch, 0, false, {}, Dither::Atkinson, {0, 0, 300, 1000}, 1000},
        {"smaller than the display", 40, 20, Fit::Stretch, 0, false, {}, Dither::FloydSteinberg, {5, 7, 9, 8}, 3},
        {"contained, turned and flipped",
         333,
         777,
         Fit::Contain,
         90,
         true,
         {},
         Dither::FloydSteinberg,
         {20, 100, 50, 140},
         140 - 100 + 2 * 777 / 128 + 2},
        {"covered, half turned", 500, 500, Fit::Cover, 180, false, {}, Dither::Bayer, {0, 0, 500, 3}, 3 + 500 / 64 + 2},
        {"a stored turn",
         400,
         250,
         Fit::Stretch,
         0,
         false,
         Orientation::FromExif(6),
         Dither::FloydSteinberg,
         {100, 60, 101, 61},
         400 / 128 + 2},
        {"rows the cover crops away", 200, 2000, Fit::Cover, 0, false, {}, Dither::FloydSteinberg, {0, 0, 200, 400}, 0},
        {"the colour rule",
         300,
         1000,
         Fit::Stretch,
         0,
         false,
         {},
         Dither::None,
         {7, 10, 290, 30},
         30 - 10 + 2 * 1000 / 64 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Preparation p;
        if (c.method != Dither::None) p = WithTone(c.method);
        p.GeometryGiven = true;
        p.Shape.Placement = c.fit;
        p.Shape.Rotate = c.rotate;
        p.Shape.FlipH = c.flip;
        // Noise, some of it see-through or clear, so that every sum and every split counts.
        RgbaPicture before(c.width, c.height), after(c.width, c.height);
        std::uint32_t seed = 12345;
        const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        const PixelArea& a = c.changed;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const Colour colour = Rgb(next() & 255, next() & 255, next() & 255);
                const auto alpha = static_cast<std::uint8_t>(x % 97 < 20 ? 0 : next() % 4 == 0 ? next() & 255 : 255);
                before.Set(x, y, colour, alpha);
                const bool inside = x >= a.Left && x < a.Right && y >= a.Top && y < a.Bottom;
                after.Set(x, y, inside ? Rgb(next() & 255, 0, next() & 255) : colour, inside ? 255 : alpha);
            }
        // A third frame changes the top left corner of the second.
        const PixelArea corner{0, 0, std::min(c.width, 9), std::min(c.height, 5)};
        RgbaPicture third = after;
        for (int y = corner.Top; y < corner.Bottom; ++y)
            for (int x = corner.Left; x < corner.Right; ++x) third.Set(x, y, Rgb(0, next() & 255, 0));
        const RowLayout layout{c.width, c.height, c.turn};
        const auto feedAll = [&](PreparedDots& dots, const RgbaPicture& picture) {
            dots.Begin(layout);
            for (int y = 0; y < c.height; ++y) dots.Take(y, picture.Row(y));
        };
        const auto change = [&](PreparedDots& dots, const RgbaPicture& picture, const PixelArea& area) {
            dots.BeginChanged(layout, area);
            int wanted = 0;
            for (int y = 0; y < c.height; ++y)
                if (dots.Wants(y)) {
                    ++wanted;
                    dots.Take(y, picture.Row(y));
                }
            EXPECT_TRUE(dots.Complete());
            return wanted;
        };
        PreparedDots fresh(p, false);
        feedAll(fresh, after);
        const Dots second = fresh.Result();
        feedAll(fresh, third);
        const Dots last = fresh.Result();
        // The dots of a frame asked for or not before the next: what they keep must be the frame's.
        for (const bool askedBefore : {false, true}) {
            SCOPED_TRACE(askedBefore ? "the first frame's dots asked for" : "the first frame's dots never asked for");
            PreparedDots walked(p, false);
            feedAll(walked, before);
            if (askedBefore) walked.Result();
            EXPECT_LE(change(walked, after, c.changed), c.mostWanted);
            EXPECT_EQ(walked.Result().Values(), second.Values());

            PreparedDots skipping(p, false);
            feedAll(skipping, before);
            if (askedBefore) skipping.Result();
            change(skipping, after, c.changed);
            change(skipping, third, corner);
            EXPECT_EQ(skipping.Result().Values(), last.Values()) << "the second frame's dots never asked for";
        }
    }
}

// Another layout, or a frame before that did not come whole, begins anew.
TEST(Preparation, AChangedFrameOfAnotherLayoutIsMadeWhole) {
    Preparation p = WithTone(Dither::FloydSteinberg);
    PreparedDots dots(p, false);
    const RgbaPicture black(100, 100, Rgb(0, 0, 0));
    dots.Begin({100, 100, {}});
    for (int y = 0; y < 100; ++y) dots.Take(y, black.Row(y));
    dots.BeginChanged({100, 90, {}}, {0, 0, 100, 1});
    for (int y = 0; y < 90; ++y) EXPECT_TRUE(dots.Wants(y)) << y;
    dots.Take(0, black.Row(0));
    dots.BeginChanged({100, 90, {}}, {0, 0, 100, 1});
    EXPECT_TRUE(dots.Wants(89)) << "the frame before was not whole";
}

}  // namespace
}  // namespace qelt::image
