/*
 * Checks the trimming that keeps the log short, first by calling TidyLog directly and then through
 * a send. Tidying selects the last line, and above 300 lines it first drops 100 of the older ones.
 */
#include "tests/device/LinkFixture.h"

namespace qelt::testing {
namespace {

class TidyLogTest : public LinkTest {};

TEST_F(TidyLogTest, SelectsTheLastLineAndTrimsOnceAboveThreeHundred) {
    // 300 and 301 lie on either side of the limit. 650 leaves 550, still above it, which shows
    // that one call trims only once.
    for (const int length : {0, 1, 300, 301, 400, 650}) {
        SCOPED_TRACE(length);
        device::DiagnosticLog lines;
        for (int i = 0; i < length; ++i) lines.AddItem("L" + std::to_string(i));
        platform::SimulatedHid system;
        device::DeviceLink(system, lines).TidyLog();

        // Position 0 and the even positions below 200 stay, then everything from 200 on.
        Lines expected;
        for (int i = 0; i < length; ++i)
            if (length <= 300 || i == 0 || i >= 200 || i % 2 == 0) expected.push_back("L" + std::to_string(i));
        EXPECT_EQ(lines.Lines(), expected);
        EXPECT_EQ(lines.ListCount(), length > 300 ? length - 100 : length);
        // For an empty log this is -1, meaning no selection.
        EXPECT_EQ(lines.ListIndex(), lines.ListCount() - 1);
    }
}

TEST_F(TidyLogTest, SendWhileAbsentStillTidiesTheLog) {
    for (int i = 0; i < 290; ++i) log.AddItem("old");
    link.SendCommand(AnyCommand);  // the short search adds 14 lines
    // 304 lines exceed the limit, so the 100 odd positions below 200 go and 204 remain.
    EXPECT_EQ(log.ListCount(), 290 + 14 - 100);
    EXPECT_EQ(log.Lines().back(), " Device not found.");
    EXPECT_EQ(log.ListIndex(), log.ListCount() - 1);
}

}  // namespace
}  // namespace qelt::testing
