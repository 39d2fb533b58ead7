// A source whose next frame is decoded and prepared on a thread of its own while the one before
// is sent, so that a frame's cost and its send overlap instead of adding up.
#pragma once

#include "play/Frames.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qelt::play {

// For sources whose frames come without waiting (files); a stream's blocking read stays on the
// player's thread, where an interrupt reaches it.
class AheadSource final : public FrameSource {
public:
    explicit AheadSource(FrameSource& inner);
    ~AheadSource() override;
    AheadSource(const AheadSource&) = delete;
    AheadSource& operator=(const AheadSource&) = delete;

    ReadResult Next(Frame& frame, std::string& error) override;
    bool Rewind() override;
    // Asked once the play is over: the thread is stopped first.
    std::string Note() const override;

private:
    void Work();
    void Stop() const;

    FrameSource& inner_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // The one frame made ahead, and what its read gave.
    bool full_ = false;
    bool ended_ = false;  // the inner source gave End or Failed; nothing more until a rewind
    mutable bool quit_ = false;
    ReadResult result_ = ReadResult::End;
    Frame frame_;
    std::string error_;
    mutable std::thread worker_;
};

}  // namespace qelt::play
