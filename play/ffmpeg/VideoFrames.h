// A video file's frames through FFmpeg's libraries, each scaled by libswscale and prepared.
#pragma once

#include "play/Frames.h"
#include "play/VideoChoice.h"

#include <memory>
#include <string>

namespace qelt::play {

// The opened video; null with `error` saying why (no such file, no video stream, no decoder).
std::unique_ptr<FrameSource> OpenVideo(const VideoChoice& choice, std::string& error);

}  // namespace qelt::play
