// Frames shown at their times from the start of play: late ones dropped, never queued.
#pragma once

#include "play/Frames.h"

#include <functional>
#include <string>

namespace qelt::play {

// Seconds on a clock that never goes back; the player's only source of time.
class PlayClock {
public:
    virtual ~PlayClock() = default;
    virtual double Now() = 0;
    // Waits until `time` or a little before; never long past it.
    virtual void SleepUntil(double time) = 0;
};

// std::chrono's steady clock.
PlayClock& SteadyClock();

struct PlayProgress {
    double Seconds = 0;  // since the first frame went out
    int Shown = 0;
    int Dropped = 0;
};

struct PlayOptions {
    int Passes = 1;                                     // 0: until stopped
    double Start = 0;                                   // seconds of the source passed over
    double Duration = -1;                               // seconds played at most; below 0 all
    std::function<bool()> StopRequested;                // looked at between frames and while waiting
    std::function<void(const PlayProgress&)> Progress;  // after each frame shown or dropped
};

enum class PlayEnd { Finished, Stopped, ShowFailed, SourceFailed };

struct PlayResult {
    PlayEnd End = PlayEnd::Finished;
    std::string Error;  // the source's, for SourceFailed
    int Shown = 0;
    int Dropped = 0;
    double Seconds = 0;  // from the first frame sent to the end
    double Rate() const { return Seconds > 0 ? Shown / Seconds : 0; }
};

// The first frame goes out when it is ready; each later one when its time from the first has
// come, or never when its time is over before it could go.
PlayResult Play(FrameSource& source, FrameShower& shower, const PlayOptions& options, PlayClock& clock = SteadyClock());

}  // namespace qelt::play
