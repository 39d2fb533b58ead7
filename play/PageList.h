// Frames made before the play (an animation's, a slide show's): each page with how long it stays.
#pragma once

#include "play/Frames.h"

#include <vector>

namespace qelt::play {

struct TimedPage {
    image::DisplayBuffer Page{};
    double Seconds = 0;
};

class PageList final : public FrameSource {
public:
    explicit PageList(std::vector<TimedPage> pages) : pages_(std::move(pages)) {}
    ReadResult Next(Frame& frame, std::string& error) override;
    bool Rewind() override;

private:
    std::vector<TimedPage> pages_;
    std::size_t next_ = 0;
    double start_ = 0;
};

}  // namespace qelt::play
