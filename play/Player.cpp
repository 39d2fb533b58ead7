#include "play/Player.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qelt::play {

namespace {

// Waiting is cut in slices this long so that a stop request is seen soon; no slice spins.
constexpr double WaitSlice = 0.05;
// Times from files are sums and products of fractions: a frame that ends this close to the
// start ends at it.
constexpr double Margin = 1e-6;

class Steady final : public PlayClock {
public:
    double Now() override { return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count(); }
    void SleepUntil(double time) override {
        std::this_thread::sleep_until(origin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                    std::chrono::duration<double>(time)));
    }

private:
    const std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

class Run {
public:
    Run(FrameSource& source, FrameShower& shower, const PlayOptions& options, PlayClock& clock)
        : source_(source), shower_(shower), options_(options), clock_(clock) {}

    PlayResult Go() {
        for (int pass = 1;; ++pass) {
            const int before = result_.Shown + result_.Dropped;
            if (!PlayPass()) break;
            const bool again = options_.Passes == 0 || pass < options_.Passes;
            // A pass that gave nothing would loop for ever without a frame.
            if (!again || result_.Shown + result_.Dropped == before || !source_.Rewind()) break;
            offset_ = passEnd_;
        }
        if (started_) result_.Seconds = clock_.Now() - origin_;
        return result_;
    }

private:
    bool Stop() const { return options_.StopRequested && options_.StopRequested(); }

    bool End(PlayEnd end) {
        result_.End = end;
        return false;
    }

    // False once the play is over.
    bool PlayPass() {
        Frame frame;
        for (;;) {
            if (Stop()) return End(PlayEnd::Stopped);
            const ReadResult read = source_.Next(frame, result_.Error);
            // A read that an interrupt cut short is a stop, not a broken source.
            if (read == ReadResult::Failed) return End(Stop() ? PlayEnd::Stopped : PlayEnd::SourceFailed);
            if (read == ReadResult::End) return true;
            // Each pass plays the source from --start on.
            const double from = frame.Start - options_.Start;
            if (from < 0 && from + frame.Duration <= Margin) continue;
            const double begin = offset_ + std::max(from, 0.0);
            const double end = offset_ + from + frame.Duration;
            passEnd_ = std::max(passEnd_, end);
            if (options_.Duration >= 0 && begin >= options_.Duration - Margin) return End(PlayEnd::Finished);
            if (!ShowOrDrop(frame, begin, end)) return false;
        }
    }

    bool ShowOrDrop(const Frame& frame, double begin, double end) {
        if (started_ && clock_.Now() >= origin_ + end) {
            ++result_.Dropped;
            Tell();
            return true;
        }
        if (started_ && !WaitUntil(origin_ + begin)) return End(PlayEnd::Stopped);
        if (!started_) {
            // The first frame sets the clock: its send, the search included, is where play starts.
            origin_ = clock_.Now() - begin;
            started_ = true;
        }
        if (!shower_.Show(frame.Page)) return End(PlayEnd::ShowFailed);
        ++result_.Shown;
        Tell();
        return true;
    }

    bool WaitUntil(double time) {
        for (double now = clock_.Now(); now < time; now = clock_.Now()) {
            if (Stop()) return false;
            clock_.SleepUntil(std::min(time, now + WaitSlice));
        }
        return true;
    }

    void Tell() {
        if (options_.Progress) options_.Progress({clock_.Now() - origin_, result_.Shown, result_.Dropped});
    }

    FrameSource& source_;
    FrameShower& shower_;
    const PlayOptions& options_;
    PlayClock& clock_;
    PlayResult result_;
    bool started_ = false;
    double origin_ = 0;   // clock time of the play's second 0
    double offset_ = 0;   // where this pass begins in the play
    double passEnd_ = 0;  // where the pass's last frame so far ends
};

}  // namespace

PlayClock& SteadyClock() {
    static Steady clock;
    return clock;
}

PlayResult Play(FrameSource& source, FrameShower& shower, const PlayOptions& options, PlayClock& clock) {
    return Run(source, shower, options, clock).Go();
}

}  // namespace qelt::play
