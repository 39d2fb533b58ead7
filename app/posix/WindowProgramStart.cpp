#include "app/WindowMain.h"

#include "support/posix/ProgramFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace qelt::app {

// The window is a program of its own, so that the commands never load Qt: qelt becomes it, with
// the same arguments and environment, keeping its process (its exit code, and the signals a
// session sends it). It lies beside qelt in the build tree, and in QELT_WINDOW_FOLDER (relative to
// qelt's folder) once installed.
int RunWindow(int, char** argv) {
    const std::string folder = support::posix::ProgramFolder();
    if (folder.empty()) {
        std::cerr << "qelt: cannot find where qelt lies (/proc/self/exe: " << std::strerror(errno)
                  << "), so the window cannot start; the commands work without it (qelt --help)\n";
        return 2;
    }
    const std::string candidates[] = {
        folder + "qelt-window",
        std::filesystem::path(folder + QELT_WINDOW_FOLDER "/qelt-window").lexically_normal().string(),
    };
    // A missing file is expected at one of the two places; any other failure is the one to tell.
    std::string failed = candidates[1];
    int error = ENOENT;
    for (const std::string& window : candidates) {
        ::execv(window.c_str(), argv);
        if (errno != ENOENT) {
            failed = window;
            error = errno;
        }
    }
    std::cerr << "qelt: cannot start the window program " << failed << ": " << std::strerror(error)
              << "; reinstall qelt to have the window (the commands work without it: qelt --help)\n";
    return 2;
}

}  // namespace qelt::app
