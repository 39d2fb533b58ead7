// The player's pacing on a clock it does not own: times from the start, drops, passes, stops.
#include "play/AheadSource.h"
#include "play/PageList.h"
#include "play/Player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qelt::play {
namespace {

// Time moves only when the player sleeps or a frame is sent.
class FakeClock final : public PlayClock {
public:
    double Now() override { return now; }
    void SleepUntil(double time) override {
        ++sleeps;
        now = std::max(now, time);
    }
    double now = 100;
    int sleeps = 0;
};

// Each send takes `sendSeconds` on the clock; what was shown and when the send began.
class TimedShower final : public FrameShower {
public:
    TimedShower(FakeClock& clock, double sendSeconds) : clock_(clock), send_(sendSeconds) {}
    bool Show(const image::DisplayBuffer& page) override {
        shown.push_back({page[1], clock_.now});
        clock_.now += shown.size() == slowSend ? slowSeconds : send_;
        return failAt < 0 || static_cast<int>(shown.size()) <= failAt;
    }
    struct Shown {
        int Index;
        double At;
    };
    std::vector<Shown> shown;
    int failAt = -1;  // the shows after this many fail
    // The send of frame `slowSend` (from 1) takes `slowSeconds` instead.
    std::size_t slowSend = 0;
    double slowSeconds = 0;

private:
    FakeClock& clock_;
    double send_;
};

// `count` pages of `seconds` each; page n carries n in its first byte.
std::vector<TimedPage> Pages(int count, double seconds) {
    std::vector<TimedPage> pages(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        pages[std::size_t(n)].Page[1] = static_cast<std::uint8_t>(n);
        pages[std::size_t(n)].Seconds = seconds;
    }
    return pages;
}

TEST(Pacing, EachFrameGoesOutAtItsTimeFromTheFirstWhateverTheSendTakes) {
    FakeClock clock;
    TimedShower shower(clock, 0.013);  // a send that eats into every interval
    PageList source(Pages(60, 0.04));
    const PlayResult result = Play(source, shower, {}, clock);
    ASSERT_EQ(result.Shown, 60);
    EXPECT_EQ(result.Dropped, 0);
    EXPECT_EQ(result.End, PlayEnd::Finished);
    for (std::size_t n = 0; n < shower.shown.size(); ++n) {
        EXPECT_EQ(shower.shown[n].Index, static_cast<int>(n));
        // Against the first frame's time, not the last send's end: no drift.
        EXPECT_NEAR(shower.shown[n].At - shower.shown[0].At, 0.04 * double(n), 1e-9) << "frame " << n;
    }
    EXPECT_NEAR(result.Seconds, 59 * 0.04 + 0.013, 1e-9);
}

TEST(Pacing, FramesWhoseTimeIsOverAreDroppedNotQueued) {
    FakeClock clock;
    TimedShower shower(clock, 0.033);  // a bus of 30 frames a second under a 100-frame stream
    PageList source(Pages(100, 0.01));
    const PlayResult result = Play(source, shower, {}, clock);
    EXPECT_EQ(result.Shown + result.Dropped, 100);
    EXPECT_GT(result.Dropped, 60);
    EXPECT_GE(result.Shown, 25);
    for (const TimedShower::Shown& s : shower.shown) {
        const double due = 0.01 * s.Index;
        const double at = s.At - shower.shown[0].At;
        // Sent within its own interval: never behind the clock, never ahead of it.
        EXPECT_GE(at, due - 1e-9) << "frame " << s.Index;
        EXPECT_LT(at, due + 0.01) << "frame " << s.Index;
    }
    EXPECT_LT(result.Seconds, 1.0 + 0.033 + 1e-9);
}

// The bus leaves a third of a millisecond of each frame: a send that ran long makes the frames
// after it late, and they are shown late until the slack has made up for it, none dropped.
TEST(Pacing, AFrameThatStartsLateIsShownAndTheLatenessWearsOff) {
    FakeClock clock;
    TimedShower shower(clock, 0.033);
    shower.slowSend = 5;
    shower.slowSeconds = 0.050;  // wake-ups that missed 17 frames of the bus
    PageList source(Pages(120, 1 / 30.0));
    const PlayResult result = Play(source, shower, {}, clock);
    EXPECT_EQ(result.Dropped, 0);
    ASSERT_EQ(result.Shown, 120);
    double latest = 0;
    for (const TimedShower::Shown& s : shower.shown) {
        const double late = s.At - shower.shown[0].At - s.Index / 30.0;
        EXPECT_GE(late, -1e-9) << "frame " << s.Index;
        // Never more than the one long send put on it, and less with every frame after.
        EXPECT_LE(late, 0.050 - 1 / 30.0 + 1e-9) << "frame " << s.Index;
        if (s.Index > 5) {
            EXPECT_LE(late, latest + 1e-9) << "frame " << s.Index;
        }
        latest = late;
    }
    EXPECT_NEAR(latest, 0, 1e-9) << "the last frames are on time again";
}

struct WindowCase {
    const char* Name;
    PlayOptions Options;
    std::vector<int> Shown;  // page indexes in the order shown
};

class PlayWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(PlayWindow, ShowsThePagesThatTheOptionsChoose) {
    FakeClock clock;
    TimedShower shower(clock, 0);
    PageList source(Pages(4, 1.0));
    const PlayResult result = Play(source, shower, GetParam().Options, clock);
    std::vector<int> shown;
    for (const auto& s : shower.shown) shown.push_back(s.Index);
    EXPECT_EQ(shown, GetParam().Shown);
    EXPECT_EQ(result.Dropped, 0);
}

PlayOptions With(int passes, double start, double duration) {
    PlayOptions options;
    options.Passes = passes;
    options.Start = start;
    options.Duration = duration;
    return options;
}

INSTANTIATE_TEST_SUITE_P(Options, PlayWindow,
                         ::testing::Values(WindowCase{"all", With(1, 0, -1), {0, 1, 2, 3}},
                                           WindowCase{"twice", With(2, 0, -1), {0, 1, 2, 3, 0, 1, 2, 3}},
                                           WindowCase{"startInsideAFrame", With(1, 1.5, -1), {1, 2, 3}},
                                           WindowCase{"startOnAFrame", With(1, 2, -1), {2, 3}},
                                           WindowCase{"duration", With(1, 0, 2), {0, 1}},
                                           WindowCase{"durationAcrossPasses", With(0, 0, 6), {0, 1, 2, 3, 0, 1}},
                                           WindowCase{"startEachPass", With(2, 3, -1), {3, 3}},
                                           WindowCase{"startPastTheEndForever", With(0, 9, -1), {}}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(Pacing, PassesKeepTheirTimesAcrossTheLoop) {
    FakeClock clock;
    TimedShower shower(clock, 0.002);
    PageList source(Pages(3, 0.5));
    PlayOptions options;
    options.Passes = 3;
    Play(source, shower, options, clock);
    ASSERT_EQ(shower.shown.size(), 9u);
    for (std::size_t n = 0; n < 9; ++n) EXPECT_NEAR(shower.shown[n].At - shower.shown[0].At, 0.5 * double(n), 1e-9);
}

TEST(Stopping, AStopWhileWaitingEndsThePlayBeforeTheNextFrame) {
    FakeClock clock;
    TimedShower shower(clock, 0);
    PageList source(Pages(5, 10.0));
    PlayOptions options;
    options.Passes = 0;
    options.StopRequested = [&] { return clock.now > 125; };
    const PlayResult result = Play(source, shower, options, clock);
    EXPECT_EQ(result.End, PlayEnd::Stopped);
    EXPECT_EQ(result.Shown, 3);  // at 100, 110 and 120; the wait for 130 is cut short
    // The wait is slept in slices, none of them empty: no spinning.
    EXPECT_LT(clock.sleeps, 1000);
    EXPECT_LE(clock.now, 125.1);
}

TEST(Stopping, AFailedShowEndsThePlayAtThatFrame) {
    FakeClock clock;
    TimedShower shower(clock, 0.01);
    shower.failAt = 2;
    PageList source(Pages(5, 0.1));
    const PlayResult result = Play(source, shower, {}, clock);
    EXPECT_EQ(result.End, PlayEnd::ShowFailed);
    EXPECT_EQ(result.Shown, 2);
    EXPECT_EQ(shower.shown.size(), 3u);
}

// A source that fails after some frames, as a damaged stream does.
class BrokenAfter final : public FrameSource {
public:
    explicit BrokenAfter(int frames) : frames_(frames) {}
    ReadResult Next(Frame& frame, std::string& error) override {
        if (given_ == frames_) {
            error = "frame 2 is broken";
            return ReadResult::Failed;
        }
        frame.Start = given_++ * 0.1;
        frame.Duration = 0.1;
        return ReadResult::Frame;
    }
    bool Rewind() override { return false; }

private:
    int frames_;
    int given_ = 0;
};

TEST(Stopping, ASourceThatFailsEndsThePlayWithItsError) {
    FakeClock clock;
    TimedShower shower(clock, 0);
    BrokenAfter source(2);
    PlayOptions options;
    options.Passes = 0;
    const PlayResult result = Play(source, shower, options, clock);
    EXPECT_EQ(result.End, PlayEnd::SourceFailed);
    EXPECT_EQ(result.Error, "frame 2 is broken");
    EXPECT_EQ(result.Shown, 2);
}

TEST(Stopping, TheDurationEndsASourceWithoutEnd) {
    FakeClock clock;
    TimedShower shower(clock, 0);
    BrokenAfter source(100);
    PlayOptions options;
    options.Passes = 0;
    options.Duration = 0.35;
    const PlayResult result = Play(source, shower, options, clock);
    EXPECT_EQ(result.End, PlayEnd::Finished);
    EXPECT_EQ(result.Shown, 4);
}

// Made ahead on a thread of its own, the frames still come in their order and times, pass after pass.
TEST(AheadOfThePlay, FramesComeAsTheSourceGivesThemAcrossPasses) {
    FakeClock clock;
    TimedShower shower(clock, 0.001);
    PageList pages(Pages(30, 0.01));
    AheadSource ahead(pages);
    PlayOptions options;
    options.Passes = 3;
    const PlayResult result = Play(ahead, shower, options, clock);
    ASSERT_EQ(result.Shown, 90);
    for (std::size_t n = 0; n < 90; ++n) {
        EXPECT_EQ(shower.shown[n].Index, static_cast<int>(n % 30));
        EXPECT_NEAR(shower.shown[n].At - shower.shown[0].At, 0.01 * double(n), 1e-9);
    }
    EXPECT_EQ(ahead.Note(), "");
}

TEST(AheadOfThePlay, AFailureComesInItsPlaceAndAStopLeavesNoThreadBehind) {
    FakeClock clock;
    TimedShower shower(clock, 0);
    BrokenAfter broken(5);
    {
        AheadSource ahead(broken);
        const PlayResult result = Play(ahead, shower, {}, clock);
        EXPECT_EQ(result.End, PlayEnd::SourceFailed);
        EXPECT_EQ(result.Error, "frame 2 is broken");
        EXPECT_EQ(result.Shown, 5);
    }
    PageList pages(Pages(1000, 1));
    AheadSource ahead(pages);
    PlayOptions options;
    options.Duration = 2;
    EXPECT_EQ(Play(ahead, shower, options, clock).Shown, 2);
}

}  // namespace
}  // namespace qelt::play
