// Where a window that would be out of reach is moved, and that one within reach stays exactly where it is.
#include "app/ScreenPlacement.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace qelt::testing {
namespace {

using app::PixelRect;

// Runs a table of frame positions through the placement function, with the screens' usable areas,
// and compares the corner it returns. Each row is independent, and a second test covers a title
// bar of height zero. Expected corners are written as screen size minus frame size, so they follow
// when the frame's constants change.
constexpr int W = 365, H = 487, Title = 23;  // the window's frame
const PixelRect Small{0, 0, 1280, 800};
const PixelRect Right{1280, 0, 1024, 768};  // a second screen right of it

struct Case {
    const char* name;
    std::vector<PixelRect> areas;
    int left, top;              // where the frame stands
    int expectLeft, expectTop;  // where it should stand
};

// In "mostly on the first", the frame spans columns 1100 to 1464, of which 180 are on the first
// screen and 185 beside it. Only the first has rows below 770, though, so it alone overlaps, by
// 180 x 30, and the frame goes to 915, 313. The row near INT_MAX has a right edge that no longer
// fits an int.
const Case Cases[] = {
    {"fully visible stays", {Small}, 100, 100, 100, 100},
    {"bottom part off, title bar and enough inside stays", {Small}, 100, 600, 100, 600},
    {"across two screens, fully visible, stays", {Small, Right}, 1000, 100, 1000, 100},
    {"right part off the only screen", {Small}, 1000, 100, 1280 - W, 100},
    {"design position on 1280 x 800", {Small}, 1292, 508, 1280 - W, 800 - H},
    {"title bar above the screen", {Small}, 100, -5, 100, 0},
    {"title bar cut on the left", {Small}, -1, 100, 0, 100},
    {"only 30 rows inside", {Small}, 100, 770, 100, 800 - H},
    {"only 90 columns inside, title bar cut", {Small}, 1190, 100, 1280 - W, 100},
    {"saved on a screen no longer there: the primary one", {Small}, 3000, 2000, 1280 - W, 800 - H},
    {"far beyond any screen", {Small}, INT_MAX - 10, INT_MIN + 10, 1280 - W, 0},
    {"mostly on the second screen goes into it", {Small, Right}, 1900, 740, 1900, 768 - H},
    {"mostly on the first goes into it", {Small, Right}, 1100, 770, 1280 - W, 800 - H},
    {"below both screens: the primary one", {Small, Right}, 1500, 900, 1280 - W, 800 - H},
    {"task bar on top: the area starts lower", {{0, 40, 1280, 760}}, 100, 10, 100, 40},
    {"larger than the screen: its top-left corner inside", {{0, 0, 300, 200}}, 50, 50, 0, 0},
    {"no screens known: left alone", {}, 5000, 5000, 5000, 5000},
};

TEST(ScreenPlacement, MovesOnlyWhatIsOutOfReach) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        const PixelRect placed = app::VisiblePlacement({c.left, c.top, W, H}, Title, c.areas);
        EXPECT_EQ(placed.Left, c.expectLeft);
        EXPECT_EQ(placed.Top, c.expectTop);
        // The size comes back unchanged in every row, even where the frame is larger than the
        // screen.
        EXPECT_EQ(placed.Width, W);
        EXPECT_EQ(placed.Height, H);
    }
}

TEST(ScreenPlacement, AFrameWithoutATitleBarYetCountsItsTopLine) {
    // With height zero the top line stands in for the title bar: row 0 is inside, row -1 is not,
    // and row 800 is one past the last, so the frame goes up to 313.
    EXPECT_EQ(app::VisiblePlacement({100, 0, W, H}, 0, {Small}).Top, 0);
    EXPECT_EQ(app::VisiblePlacement({100, -1, W, H}, 0, {Small}).Top, 0);
    EXPECT_EQ(app::VisiblePlacement({100, 800, W, H}, 0, {Small}).Top, 800 - H);
}

}  // namespace
}  // namespace qelt::testing
