// qelt-video: `qelt play` of a video, which qelt becomes so that qelt itself links no FFmpeg.
#include "cli/PlayCommand.h"
#include "cli/VideoProgram.h"
#include "play/ffmpeg/VideoFrames.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace qelt::cli;
    if (argc < 2 || std::string(argv[1]) != "play") {
        std::cerr << VideoProgramName << ": this program plays videos for qelt play; run qelt play VIDEO\n";
        return ExitUsage;
    }
    const int code = RunPlayWith(qelt::play::OpenVideo, Args(argv + 2, argv + argc), std::cout, std::cerr);
    std::cout.flush();
    return code;
}
