// The video program qelt-video: `qelt play` of a video becomes it, so that qelt links no FFmpeg.
#pragma once

#include "cli/Cli.h"

#include <iosfwd>

namespace qelt::cli {

constexpr const char* VideoProgramName = "qelt-video";

// Becomes the video program with `qelt play ARGS`; returns only when it cannot, having said why.
int StartVideoProgram(const Args& args, std::ostream& err);

}  // namespace qelt::cli
