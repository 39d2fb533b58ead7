// What a video is opened with: where, how its frames are scaled and prepared, and their times.
#pragma once

#include "image/prepare/PreparePage.h"
#include "play/FrameStream.h"

#include <functional>
#include <string>

namespace qelt::play {

struct VideoChoice {
    std::string Path;
    // The size the scaler makes of a frame of `width` x `height`, for the preparation to place.
    std::function<void(int width, int height, int& scaledWidth, int& scaledHeight)> ScaledSize;
    PagePreparer Prepare;
    // The dots follow the frames' luminance alone (tone options given), so a frame that keeps its
    // luma in a plane of its own may be scaled from that plane only.
    bool LumaDecides = false;
    double Fps = 0;    // above 0: frame n at n / Fps instead of the file's times
    double Start = 0;  // seconds to seek to before the first frame
};

// The size a frame is scaled to before `choices` prepare it: the display's dots for a stretch (the
// window's way too), the frame's own proportions for contain and cover, turned for a quarter turn,
// never larger than the frame; its own size for placing 1:1.
void ScaledVideoSize(const image::PageChoices& choices, int width, int height, int& scaledWidth, int& scaledHeight);

// A video's frames prepared as `choices` say.
VideoChoice VideoFor(const std::string& path, const image::PageChoices& choices);

}  // namespace qelt::play
