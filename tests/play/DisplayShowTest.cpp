// Frames on the controller: the LCD button's reports for each, and a log that stays short.
#include "play/DisplayShow.h"
#include "play/PageList.h"
#include "play/Player.h"
#include "platform/virtual/VirtualControllerPlatform.h"
#include "testing/simulated/SimulatedHid.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace qelt::play {
namespace {

// A clock that moves only when the player waits, so that no frame is ever late here.
class WaitingClock final : public PlayClock {
public:
    double Now() override { return now_; }
    // Takes the later of the two times, so a wait for a moment already past leaves the clock alone
    // instead of turning it back.
    void SleepUntil(double time) override { now_ = std::max(now_, time); }

private:
    double now_ = 0;
};

PlayResult PlayAll(FrameSource& source, FrameShower& shower) {
    WaitingClock clock;
    return Play(source, shower, {}, clock);
}

std::vector<TimedPage> Pages(int count) {
    std::vector<TimedPage> pages(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        pages[std::size_t(n)].Seconds = 0.001;
        // The image fills bytes 1 to 1024; byte 0 is left alone. Values wrap at 256 and shift by 3
        // per page, so byte 1 is 1 on page 0 and 4 on page 1, and frames sent out of order would
        // not match.
        for (int i = 1; i <= 1024; ++i)
            pages[std::size_t(n)].Page[std::size_t(i)] = static_cast<std::uint8_t>(i + 3 * n);
    }
    return pages;
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

TEST(DisplayShow, EveryFrameIsTheLcdCommandAndItsImageAndOnlyTheFirstIsLogged) {
    platform::VirtualControllerPlatform hid;
    std::vector<std::string> lines;
    const std::vector<TimedPage> pages = Pages(20);
    {
        // `lines` outlives the show, and the block ends the show before the checks, so a line
        // written during its destruction is still counted.
        DisplayShow show(hid, LogDetail::FirstFrame, [&](const std::string& line) { lines.push_back(line); });
        PageList source(pages);
        const PlayResult result = PlayAll(source, show);
        EXPECT_EQ(result.Shown, 20);
    }
    const auto& reports = hid.Controller().ReportsReceived();
    // One command and 32 blocks of 32 bytes make 33 reports a frame, so frame 2 begins at report
    // 66. The exact total also rules out stray reports between or after the frames.
    ASSERT_EQ(reports.size(), 20u * 33u);
    for (std::size_t f = 0; f < 20; ++f) {
        const auto& command = reports[33 * f];
        EXPECT_EQ(std::vector<std::uint8_t>(command.begin(), command.begin() + 3),
                  (std::vector<std::uint8_t>{0, 0x2A, 0x31}));
        // Byte 0 of each report is skipped. The 32 bytes after it are matched from page byte 1 +
        // 32 * b, so block 31 covers bytes 993 to 1024.
        for (int b = 0; b < 32; ++b)
            EXPECT_TRUE(std::equal(reports[33 * f + 1 + std::size_t(b)].begin() + 1,
                                   reports[33 * f + 1 + std::size_t(b)].begin() + 33,
                                   pages[f].Page.begin() + 1 + 32 * b))
                << "frame " << f << " block " << b;
    }
    EXPECT_EQ(Count(lines, "GetHidGuid"), 1) << "one search";
    EXPECT_EQ(Count(lines, "WriteFile"), 33) << "the first frame's writes only";
}

// A long play keeps a log of its last lines only, however many frames go out.
TEST(DisplayShow, TheLogStaysBoundedOverALongPlay) {
    platform::VirtualControllerPlatform hid;
    std::size_t written = 0;
    // Two separate bounds are tested: this counter sees the lines written out, ListCount those the
    // link's log keeps. The 600 frames make 19800 writes, far beyond either limit.
    DisplayShow show(hid, LogDetail::FirstFrame, [&](const std::string&) { ++written; });
    PageList source(Pages(600));
    EXPECT_EQ(PlayAll(source, show).Shown, 600);
    EXPECT_LE(show.Link().Log().ListCount(), 300);
    EXPECT_LT(written, 400u) << "only the search and the first frame are written";
}

TEST(DisplayShow, VerboseLogsEveryWrite) {
    platform::VirtualControllerPlatform hid;
    std::vector<std::string> lines;
    DisplayShow show(hid, LogDetail::Every, [&](const std::string& line) { lines.push_back(line); });
    PageList source(Pages(5));
    PlayAll(source, show);
    // The show is still alive when the lines are counted, so it is closed by hand to get the
    // handle's entry among them.
    show.Close();
    EXPECT_EQ(Count(lines, "WriteFile"), 5 * 33);
    EXPECT_EQ(Count(lines, "CloseHandle (HIDHandle)"), 1);
}

TEST(DisplayShow, AControllerThatGoesAwayStopsThePlayWithTheFailingFramesLog) {
    platform::SimulatedHid hid({platform::VirtualControllerInterface()});
    int reports = 0;
    // Three whole frames are 99 reports, so number 109 is the tenth of the fourth: its command and
    // nine blocks. Nothing here clears the error again.
    hid.OnReport = [&](const std::string&, std::span<const std::uint8_t>) {
        // Unplugged halfway through the fourth frame.
        if (++reports == 3 * 33 + 10) hid.Interfaces()[0].WriteError = ENODEV;
    };
    std::vector<std::string> lines;
    DisplayShow show(hid, LogDetail::FirstFrame, [&](const std::string& line) { lines.push_back(line); });
    PageList source(Pages(10));
    const PlayResult result = PlayAll(source, show);
    EXPECT_EQ(result.End, PlayEnd::ShowFailed);
    EXPECT_EQ(result.Shown, 3);
    // The first frame's 33 writes, then the fourth frame's, up to and past the failing one.
    EXPECT_EQ(Count(lines, "WriteFile"), 33 + 33);
    const auto failed = std::find(lines.begin(), lines.end(), "  Result = No such device");
    EXPECT_NE(failed, lines.end());
    EXPECT_FALSE(show.Link().AllWritesComplete());
}

TEST(DisplayShow, WithoutAControllerNothingIsPlayed) {
    platform::SimulatedHid hid;
    std::vector<std::string> lines;
    DisplayShow show(hid, LogDetail::FirstFrame, [&](const std::string& line) { lines.push_back(line); });
    PageList source(Pages(3));
    const PlayResult result = PlayAll(source, show);
    EXPECT_EQ(result.End, PlayEnd::ShowFailed);
    EXPECT_EQ(result.Shown, 0);
    EXPECT_FALSE(show.Link().Found());
    EXPECT_EQ(Count(lines, "GetHidGuid"), 1) << "the search is logged";
}

// A stream whose first frame is broken never reaches the controller, so nothing is closed or logged.
TEST(DisplayShow, ASourceWithNoFrameLeavesTheControllerAndTheLogAlone) {
    platform::VirtualControllerPlatform hid;
    std::vector<std::string> lines;
    {
        DisplayShow show(hid, LogDetail::FirstFrame, [&](const std::string& line) { lines.push_back(line); });
        PageList source({});
        EXPECT_EQ(PlayAll(source, show).Shown, 0);
        show.Close();
    }
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

}  // namespace
}  // namespace qelt::play
