// WebP pixels against Qt's reading of the same file: exact where no scaling is asked, within a
// measured tolerance of Qt's full decode where libwebp scales while it decodes.
#include "image/decode/PictureLimits.h"
#include "image/decode/webp/WebpDecoder.h"
#include "image/decode/webp/WebpScale.h"
#include "tests/image/FormatDecoding.h"
#include "tests/image/HeldRows.h"
#include "tests/image/decode/webp/WebpWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qelt::image {
namespace {

// The two headers agree up to byte 8 and part at the form tag, so RIFF alone must not be enough
// for a claim.
TEST(WebpDecoder, ClaimsRiffWebpOnly) {
    WebpDecoder decoder;
    // The length 16 is given because the size field holds zero bytes, at which the strings would
    // otherwise end.
    const std::string webp("RIFF\x10\0\0\0WEBPVP8 ", 16), wave("RIFF\x10\0\0\0WAVEfmt ", 16);
    EXPECT_TRUE(decoder.Claims(reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size()));
    EXPECT_FALSE(decoder.Claims(reinterpret_cast<const std::uint8_t*>(wave.data()), wave.size()));
    // Bytes 8 to 11 hold the WEBP tag; with 11 bytes its last letter is missing, and the decoder
    // must decline.
    EXPECT_FALSE(decoder.Claims(reinterpret_cast<const std::uint8_t*>(webp.data()), 11));
}

// The expected sizes come from the largest whole divisor that leaves at least 674 x 334 as shown,
// fractions dropped. 16383 / 24 is 682.6 and gives 682, while 16383 / 25 is 655 and too narrow.
TEST(WebpDecoder, ReducedSizeKeepsTwiceThePreviewEachWay) {
    const struct {
        int Width, Height;
        // Width, Height and Expected are all as stored; this says that the picture is shown turned
        // a quarter, so the stored height is held against the 674 and the stored width against the
        // 334.
        bool Transposed;
        DecodedSize Expected;
    } cases[] = {
        {673, 2000, false, {673, 2000}},   // narrower than twice the preview: whole
        {1348, 668, false, {674, 334}},    // twice over exactly
        {1347, 668, false, {1347, 668}},   // just short of it
        {6000, 4000, false, {750, 500}},   // 8: 6000 / 8 >= 674, 6000 / 9 is not
        {4000, 6000, true, {500, 750}},    // the same picture stored turned
        {4000, 6000, false, {800, 1200}},  // shown tall: the width decides
        {16383, 16383, false, {682, 682}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReducedWebpSize(c.Width, c.Height, c.Transposed), c.Expected) << c.Width << " x " << c.Height;
}

// Per channel, the largest and the mean distance between the decoded rows and Qt's full decode
// averaged over the block of full pixels under each decoded one.
struct Distance {
    // Both are in levels of 0 to 255, with alpha counted like a colour.
    int Largest = 0;
    double Mean = 0;
};

// Both pictures must lie the same way, as stored. The rows must hold at least one pixel, since the
// scales and the mean divide by their size.
Distance FromQtAveraged(const testing::HeldRows& rows, const QImage& full) {
    Distance distance;
    // Full pixels per decoded one, kept as fractions because a reduced size drops its remainder:
    // 2100 wide decoded to 262 gives 8.015, not 8.
    const double sx = static_cast<double>(full.width()) / rows.Width(),
                 sy = static_cast<double>(full.height()) / rows.Height();
    double sum = 0;
    for (int y = 0; y < rows.Height(); ++y)
        for (int x = 0; x < rows.Width(); ++x) {
            // A block ends where the next begins, so with a scale of 1 or more none overlap: at
            // 2.0, column 5 covers full columns 10 and 11. The max keeps a block at least one
            // pixel wide, so the division below has no zero.
            const int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
            const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
            for (int c = 0; c < 4; ++c) {
                double mean = 0;
                for (int fy = y0; fy < y1; ++fy)
                    for (int fx = x0; fx < x1; ++fx) mean += full.constScanLine(fy)[4 * fx + c];
                mean /= (x1 - x0) * (y1 - y0);
                // Rounded before it is summed, so a block averaging 100.4 against a decoded 100
                // counts as no distance at all.
                const int d = static_cast<int>(std::lround(std::abs(mean - rows.Pixel(x, y)[c])));
                distance.Largest = std::max(distance.Largest, d);
                sum += d;
            }
        }
    // Four channels a pixel; starting from 4.0 keeps the whole product in floating point, where it
    // cannot overflow an int.
    distance.Mean = sum / (4.0 * rows.Width() * rows.Height());
    return distance;
}

TEST(WebpDecoder, UnscaledPicturesGiveQtsPixels) {
    // The sizes are odd on purpose of coverage: lossy WebP stores colour at half resolution, so
    // the last column and row have half a colour sample. 673 x 333 is one short of 674 x 334 on
    // both sides, and 1 x 1 is the least there is.
    for (const bool lossless : {false, true})
        for (const bool alpha : {false, true})
            for (const auto& [width, height] : {std::pair{301, 157}, std::pair{673, 333}, std::pair{1, 1}}) {
                SCOPED_TRACE(std::string(lossless ? "lossless" : "lossy") + (alpha ? " with alpha " : " ") +
                             std::to_string(width) + " x " + std::to_string(height));
                testing::ScratchFile file("still.webp");
                file.Write(testing::WebpStill(width, height, lossless, alpha));
                const QImage expected = testing::QtPixels(file.Path());
                // Without a reference there is nothing to compare, and a null image would show up
                // as a wrong size of the decoder's.
                ASSERT_FALSE(expected.isNull());
                WebpDecoder decoder;
                testing::HeldRows rows;
                const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
                ASSERT_TRUE(outcome.Ok) << outcome.Error;
                EXPECT_EQ(outcome.Frames, 1);
                ASSERT_EQ(rows.Width(), expected.width());
                ASSERT_EQ(rows.Height(), expected.height());
                for (int y = 0; y < rows.Height(); ++y)
                    ASSERT_EQ(std::memcmp(rows.Row(y), expected.constScanLine(y), static_cast<std::size_t>(width) * 4),
                              0)
                        << "row " << y;
            }
}

TEST(WebpDecoder, LargePicturesAreScaledWhileDecodingCloseToQtsFullDecode) {
    for (const bool lossless : {false, true})
        for (const bool alpha : {false, true})
            for (const auto& [width, height] : {std::pair{2100, 1400}, std::pair{2100, 2100}}) {
                SCOPED_TRACE(std::string(lossless ? "lossless" : "lossy") + (alpha ? " with alpha " : " ") +
                             std::to_string(width) + " x " + std::to_string(height));
                testing::ScratchFile file("large.webp");
                file.Write(testing::WebpStill(width, height, lossless, alpha));
                WebpDecoder decoder;
                testing::HeldRows rows;
                // Exif orientation 6 is a quarter turn. The decoder hands it on in the layout and
                // delivers the rows as stored, so they can be laid against Qt's picture without
                // turning either.
                const Orientation turn = Orientation::FromExif(6);
                const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows, 0, turn);
                ASSERT_TRUE(outcome.Ok) << outcome.Error;
                EXPECT_EQ(rows.Layout().Turn, turn);
                // The `true` goes with the quarter turn above. 2100 x 1400 is shown 1400 wide and
                // can be halved, giving 1050 x 700; 2100 x 2100 allows a third, giving 700 x 700.
                const DecodedSize expectedSize = ReducedWebpSize(width, height, true);
                ASSERT_EQ((DecodedSize{rows.Width(), rows.Height()}), expectedSize);
                const Distance distance = FromQtAveraged(rows, testing::QtPixels(file.Path()));
                // Measured: a mean of 0.1 to 5.3 levels (lossy scales its luma and chroma before they
                // become colours); the largest differences lie on the checker's edges and, up to 254,
                // where alpha nearly clears and colour hardly counts.
                EXPECT_LE(distance.Mean, 6.0);
            }
}

// Here the sink sets the least size in place of the preview. Both sides have to stay at or above
// it: 2100 / 8 gives 262, while 2100 / 9 would give 233, under the 256 asked for.
TEST(WebpDecoder, ScalesAsFarAsTheSinksLeastSizeAllows) {
    testing::ScratchFile file("large.webp");
    file.Write(testing::WebpStill(2100, 1400, false, false));
    const struct {
        PixelSize Least;
        DecodedSize Expected;
    } cases[] = {
        {{256, 128}, {262, 175}},      // 2100 / 8: the height would allow 10
        {{2100, 1400}, {2100, 1400}},  // its own size: whole
        {{4200, 2800}, {2100, 1400}},  // more than it has: whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Least.Width) + " x " + std::to_string(c.Least.Height));
        WebpDecoder decoder;
        testing::HeldRows rows(c.Least);
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        EXPECT_EQ((DecodedSize{rows.Width(), rows.Height()}), c.Expected);
        // The right size alone does not show that rows arrived, so the sink is asked whether it
        // got them all.
        EXPECT_TRUE(rows.Complete());
    }
}

TEST(WebpDecoder, AnimationFramesAreQtsFrames) {
    for (const auto& [lossless, alpha] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        SCOPED_TRACE(std::string(lossless ? "lossless" : "lossy") + (alpha ? " with alpha" : ""));
        testing::ScratchFile file("moving.webp");
        const std::string bytes = testing::WebpAnimation(120, 80, 3, lossless, alpha);
        // The writer returns an empty string when encoding fails; stopping here keeps that from
        // looking like a decoder's fault.
        ASSERT_FALSE(bytes.empty());
        file.Write(bytes);
        // One decoder serves all three frames and the request past the end, so nothing left from
        // one call may disturb the next.
        WebpDecoder decoder;
        for (int frame = 0; frame < 3; ++frame) {
            testing::HeldRows rows;
            const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows, frame);
            ASSERT_TRUE(outcome.Ok) << outcome.Error;
            EXPECT_EQ(outcome.Frames, 3);
            EXPECT_EQ(outcome.DelayMs, 100) << "the writer gives each frame 100 ms";
            const QImage expected = testing::QtPixels(file.Path(), frame);
            ASSERT_EQ(rows.Width(), expected.width());
            for (int y = 0; y < rows.Height(); ++y)
                ASSERT_EQ(std::memcmp(rows.Row(y), expected.constScanLine(y), 120 * 4), 0)
                    << "frame " << frame << " row " << y;
        }
        testing::HeldRows rows;
        // Frames count from 0, so 3 is the first index past the end. The refusal still has to
        // report how many frames there are.
        const DecodeOutcome past = testing::DecodeFile(decoder, file.Path(), rows, 3);
        EXPECT_FALSE(past.Ok);
        EXPECT_EQ(past.Frames, 3);
        EXPECT_EQ(past.Error, FramePastTheLastText(3, 3));
    }
}

}  // namespace
}  // namespace qelt::image
