/*
 * Works out the size a video frame is scaled to and bundles it with the page preparation, both
 * from the same page choices, so that scaler and preparation agree.
 */
#include "play/VideoChoice.h"

#include "protocol/ControllerProtocol.h"

#include <algorithm>
#include <cmath>

namespace qelt::play {

void ScaledVideoSize(const image::PageChoices& choices, int width, int height, int& scaledWidth, int& scaledHeight) {
    const image::Geometry& shape = choices.Prepare.Shape;
    // A quarter turn comes after scaling, so the frame is fitted to the display's sides swapped.
    const bool turned = shape.Rotate == 90 || shape.Rotate == 270;
    const int across = turned ? protocol::DisplayHeight : protocol::DisplayWidth;
    const int down = turned ? protocol::DisplayWidth : protocol::DisplayHeight;
    scaledWidth = width;
    scaledHeight = height;
    if (!choices.Prepare.Given() || shape.Placement == image::Fit::Stretch) {
        scaledWidth = std::min(width, across);
        scaledHeight = std::min(height, down);
        return;
    }
    if (shape.Placement == image::Fit::None) return;
    const double x = double(across) / width;
    const double y = double(down) / height;
    // For 1920 x 1080 the ratios are 0.0667 and 0.0593: contain gives 114 x 64, cover 128 x 72.
    const double scale = shape.Placement == image::Fit::Contain ? std::min(x, y) : std::max(x, y);
    if (scale >= 1) return;
    // A very long, thin frame could round to 0 dots on one side.
    scaledWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    scaledHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
}

VideoChoice VideoFor(const std::string& path, const image::PageChoices& choices) {
    VideoChoice video;
    video.Path = path;
    video.ScaledSize = [choices](int width, int height, int& scaledWidth, int& scaledHeight) {
        ScaledVideoSize(choices, width, height, scaledWidth, scaledHeight);
    };
    video.Prepare = PreparedAs(choices);
    video.LumaDecides = choices.Prepare.Levels.Given();
    return video;
}

}  // namespace qelt::play
