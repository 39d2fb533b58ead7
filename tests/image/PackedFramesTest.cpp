// Frames held a bit a dot: what goes in comes out, and the budget is charged what is held.
#include "image/prepare/PackedFrames.h"

#include <gtest/gtest.h>

namespace qelt::image {
namespace {

// A pattern with no period of 8, so a bit in the wrong page, column or row shows.
Dots Pattern(DotSize size, int seed) {
    Dots dots(size);
    // The remainder repeats every 5 dots both ways: with seed 0 the top row runs 1, 0, 0, 1, 0.
    // Another seed shifts the pattern, so neighbouring frames in a test differ.
    for (int y = 0; y < size.Height; ++y)
        for (int x = 0; x < size.Width; ++x) dots.At(x, y) = static_cast<std::uint8_t>((x * 7 + y * 3 + seed) % 5 < 2);
    return dots;
}

TEST(PackedFrames, EveryFrameComesBackAsItWentIn) {
    // clang-format off
    const DotSize sizes[] = {{128, 64}, {1, 1}, {5, 13}, {3, 8}, {17, 9}, {1024, 1}, {1, 1024}};
    // clang-format on
    for (const DotSize size : sizes) {
        SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
        PackedFrames frames(size);
        std::string error;
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(frames.Add(Pattern(size, k), error)) << error;
        ASSERT_EQ(frames.Count(), 3u);
        // Frames are read back only after all three are in, so an Add that disturbs an earlier
        // frame is caught too.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(frames.DotsOf(static_cast<std::size_t>(k)), Pattern(size, k)) << k;
    }
}

TEST(PackedFrames, PageImagesAreTheDisplaysAndOtherSizesAreRefused) {
    PackedFrames frames;
    std::string error;
    DisplayBuffer page{};
    PackDots(Pattern(DotSize{}, 1), page);
    // One frame goes in as dots and the other as a page image. Each is then read in the other
    // form, so both ways in must lead to the same stored bits.
    ASSERT_TRUE(frames.Add(Pattern(DotSize{}, 0), error)) << error;
    ASSERT_TRUE(frames.Add(page, error)) << error;
    DisplayBuffer first{};
    PackDots(Pattern(DotSize{}, 0), first);
    EXPECT_EQ(frames.PageImage(0), first);
    EXPECT_EQ(frames.PageImage(1), page);
    EXPECT_EQ(frames.DotsOf(1), Pattern(DotSize{}, 1));

    // A refused frame must leave the store as it was; the counts at the end of the test prove that
    // for both stores.
    EXPECT_FALSE(frames.Add(Pattern({64, 32}, 0), error));
    EXPECT_EQ(error, "a frame of 64 x 32 dots among frames of 128 x 64");
    PackedFrames small({64, 32});
    EXPECT_FALSE(small.Add(page, error));
    ASSERT_TRUE(small.Add(Pattern({64, 32}, 0), error));
    EXPECT_EQ(small.PageImage(0), DisplayBuffer{});  // the display cannot show it
    EXPECT_EQ(frames.Count(), 2u);
    EXPECT_EQ(small.Count(), 1u);
}

TEST(PackedFrames, TheBudgetHoldsWhatTheFramesHoldUntilTheyGo) {
    // The count covers more than this test's frames, so every check works on the difference from
    // this starting value.
    const std::uint64_t before = PictureMemoryInUse();
    {
        PackedFrames frames;
        std::string error;
        for (int k = 0; k < 10; ++k) ASSERT_TRUE(frames.Add(Pattern(DotSize{}, k), error));
        const std::uint64_t held = PictureMemoryInUse() - before;
        EXPECT_GE(held, 10u * ImageBytes);
        // Ten frames may cost fewer than 64 bytes each beyond their image bytes, which rules out
        // holding a byte per dot.
        EXPECT_LT(held, 10u * (ImageBytes + 64));
        PackedFrames moved = std::move(frames);
        // A move hands the charge over with the frames: it is neither counted twice nor dropped.
        EXPECT_EQ(PictureMemoryInUse() - before, held);
        moved.Clear();
        // Clear gives the memory back at once, while the object lives on and can take frames
        // again.
        EXPECT_EQ(PictureMemoryInUse(), before);
        ASSERT_TRUE(moved.Add(Pattern(DotSize{}, 0), error));
        EXPECT_GT(PictureMemoryInUse(), before);
    }
    // Both objects are gone by now. The moved-from one must not give back a charge it no longer
    // holds.
    EXPECT_EQ(PictureMemoryInUse(), before);
}

}  // namespace
}  // namespace qelt::image
