#include "cli/PlayCommand.h"
#include "cli/VideoProgram.h"
#include "play/mediafoundation/VideoFrames.h"

namespace qelt::cli {

// The Windows build is one program with its console twin: Media Foundation's DLLs load only when
// a video is opened, so the program itself stays as light to start as without them.
int PlayVideo(const Args& args, std::ostream& out, std::ostream& err) {
    return RunPlayWith(play::OpenVideo, args, out, err);
}

}  // namespace qelt::cli
