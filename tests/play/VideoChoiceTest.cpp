// The size a video's frame is scaled to before the preparation places it.
#include "play/VideoChoice.h"

#include <gtest/gtest.h>

namespace qelt::play {
namespace {

// The scaled size is the one before any turn, for a target of 128 by 64 pixels. A quarter turn
// swaps the target's sides: at 270 degrees a 1920 x 1080 frame has to fit 64 x 128, so the scale
// is 1/30 and the result 64 x 36.
struct SizeCase {
    const char* Name;
    bool Given;
    image::Fit Placement;
    int Rotate;
    int Width, Height;
    int ScaledWidth, ScaledHeight;
};

class ScaledSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ScaledSize, KeepsWhatThePlacingNeeds) {
    const SizeCase& c = GetParam();
    image::PageChoices choices;
    choices.Prepare.GeometryGiven = c.Given;
    choices.Prepare.Shape.Placement = c.Placement;
    choices.Prepare.Shape.Rotate = c.Rotate;
    int width = 0;
    int height = 0;
    ScaledVideoSize(choices, c.Width, c.Height, width, height);
    EXPECT_EQ(width, c.ScaledWidth);
    EXPECT_EQ(height, c.ScaledHeight);
}

// Contain scales by the smaller of the two side ratios and Cover by the larger, rounded to whole
// pixels: 1920 x 64 / 1080 is 113.8, so 114, and 1920 x 128 / 1080 is 227.6, so 228. The small
// frames, 100 x 40 and 64 x 32, keep their size instead of being enlarged.
INSTANTIATE_TEST_SUITE_P(
    Placings, ScaledSize,
    ::testing::Values(SizeCase{"windowsWay", false, image::Fit::Stretch, 0, 1920, 1080, 128, 64},
                      SizeCase{"stretch", true, image::Fit::Stretch, 0, 1920, 1080, 128, 64},
                      SizeCase{"stretchTurned", true, image::Fit::Stretch, 90, 1920, 1080, 64, 128},
                      SizeCase{"stretchSmall", true, image::Fit::Stretch, 0, 100, 40, 100, 40},
                      SizeCase{"contain", true, image::Fit::Contain, 0, 1920, 1080, 114, 64},
                      SizeCase{"containTurned", true, image::Fit::Contain, 270, 1920, 1080, 64, 36},
                      SizeCase{"cover", true, image::Fit::Cover, 0, 1920, 1080, 128, 72},
                      SizeCase{"coverTall", true, image::Fit::Cover, 0, 1080, 1920, 128, 228},
                      SizeCase{"coverSmall", true, image::Fit::Cover, 0, 64, 32, 64, 32},
                      SizeCase{"none", true, image::Fit::None, 0, 1920, 1080, 1920, 1080}),
    [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace qelt::play
