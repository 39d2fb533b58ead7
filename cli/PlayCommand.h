// `qelt play`: animations, slide shows, streams and videos on the display at their own pace.
#pragma once

#include "cli/Cli.h"
#include "play/Frames.h"
#include "play/VideoChoice.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace qelt::cli {

// Opens a file that no picture decoder claims as a video; null with `error` set.
using VideoOpener = std::unique_ptr<play::FrameSource> (*)(const play::VideoChoice& video, std::string& error);

// RunPlay with videos opened in this program; without `video` a video is handed to the video
// program with the same words.
int RunPlayWith(VideoOpener video, const Args& args, std::ostream& out, std::ostream& err);

}  // namespace qelt::cli
