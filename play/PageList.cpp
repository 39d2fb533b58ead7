/*
 * Hands out ready-made pages in order, each starting at the sum of the durations before it, until
 * Rewind clears position and sum.
 */
#include "play/PageList.h"

namespace qelt::play {

ReadResult PageList::Next(Frame& frame, std::string&) {
    if (next_ >= pages_.size()) return ReadResult::End;
    const TimedPage& page = pages_[next_++];
    frame.Page = page.Page;
    frame.Start = start_;
    frame.Duration = page.Seconds;
    start_ += page.Seconds;
    return ReadResult::Frame;
}

bool PageList::Rewind() {
    next_ = 0;
    start_ = 0;
    return true;
}

}  // namespace qelt::play
