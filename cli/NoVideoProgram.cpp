#include "cli/VideoProgram.h"

#include <ostream>

namespace qelt::cli {

// The Windows build is one program with its console twin and links no video library.
int StartVideoProgram(const Args&, std::ostream& err) {
    err << "qelt play: the file is no picture Qelt reads, and the Windows build plays no video files; "
           "make it an animated GIF, or pipe its frames as PBM pictures into qelt play -\n";
    return ExitFailure;
}

}  // namespace qelt::cli
