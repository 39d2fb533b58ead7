#include "play/AheadSource.h"

namespace qelt::play {

AheadSource::AheadSource(FrameSource& inner) : inner_(inner), worker_([this] { Work(); }) {}

AheadSource::~AheadSource() { Stop(); }

void AheadSource::Stop() const {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void AheadSource::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || (!full_ && !ended_); });
        if (quit_) return;
        // The inner source is read without the lock: the player waits for the slot meanwhile.
        lock.unlock();
        Frame frame;
        std::string error;
        const ReadResult result = inner_.Next(frame, error);
        lock.lock();
        result_ = result;
        frame_ = frame;
        error_ = std::move(error);
        full_ = true;
        ended_ = result != ReadResult::Frame;
        changed_.notify_all();
    }
}

ReadResult AheadSource::Next(Frame& frame, std::string& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return full_ || quit_; });
    if (!full_) return ReadResult::End;
    full_ = false;
    frame = frame_;
    error = error_;
    changed_.notify_all();
    return result_;
}

bool AheadSource::Rewind() {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Asked after an end, so the thread waits: the inner source is this thread's alone now.
    const bool rewound = ended_ && !full_ && inner_.Rewind();
    if (rewound) ended_ = false;
    changed_.notify_all();
    return rewound;
}

std::string AheadSource::Note() const {
    Stop();
    return inner_.Note();
}

}  // namespace qelt::play
