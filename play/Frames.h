// What a play shows: page images with their times, from a source that hands them over in order.
#pragma once

#include "image/preview/DisplayImage.h"

#include <string>

namespace qelt::play {

struct Frame {
    image::DisplayBuffer Page{};
    double Start = 0;     // seconds from the source's beginning
    double Duration = 0;  // seconds until the next frame is due
};

enum class ReadResult { Frame, End, Failed };

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next frame, frames in the order of their Start; Failed with `error` saying why.
    virtual ReadResult Next(Frame& frame, std::string& error) = 0;
    // Back to the first frame for another pass; false for a source that cannot (a stream).
    virtual bool Rewind() = 0;
    // What of the source did not play, for a line after the play; empty when all did.
    virtual std::string Note() const { return {}; }
};

// Where the frames go: the display. False stops the play; the shower has said why.
class FrameShower {
public:
    virtual ~FrameShower() = default;
    virtual bool Show(const image::DisplayBuffer& page) = 0;
};

}  // namespace qelt::play
