// A video file's frames through Media Foundation's source reader, each scaled and prepared.
#pragma once

#include "play/Frames.h"
#include "play/VideoChoice.h"

#include <memory>
#include <string>

namespace qelt::play {

// The opened video; null with `error` saying why (no Media Foundation, no such file, no video
// stream, no decoder).
std::unique_ptr<FrameSource> OpenVideo(const VideoChoice& choice, std::string& error);

}  // namespace qelt::play
