// The video program qelt-video: `qelt play` of a video becomes it, so that qelt links no FFmpeg.
#pragma once

#include "cli/Cli.h"

#include <iosfwd>

namespace qelt::cli {

constexpr const char* VideoProgramName = "qelt-video";

// Plays the video that `qelt play ARGS` names where this system plays videos: on Linux qelt becomes
// the video program, which alone links FFmpeg, and returns only when it cannot, having said why;
// on Windows the play goes on here through Media Foundation.
int PlayVideo(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace qelt::cli
