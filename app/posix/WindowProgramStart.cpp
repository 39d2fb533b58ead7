#include "app/WindowMain.h"
#include "support/ProgramStart.h"

#include <iostream>

namespace qelt::app {

// The window is a program of its own, so that the commands never load Qt: qelt becomes it, with
// the same arguments and environment, keeping its process (its exit code, and the signals a
// session sends it). It lies beside qelt in the build tree, and in QELT_WINDOW_FOLDER (relative to
// qelt's folder) once installed.
int RunWindow(int, char** argv) {
    const support::ProgramStartFailure failure = support::BecomeProgram("qelt-window", QELT_WINDOW_FOLDER, argv);
    if (failure.SelfUnknown) {
        std::cerr << "qelt: cannot find where qelt lies (" << failure.Error
                  << "), so the window cannot start; the commands work without it (qelt --help)\n";
        return 2;
    }
    std::cerr << "qelt: cannot start the window program " << failure.Program << ": " << failure.Error
              << "; reinstall qelt to have the window (the commands work without it: qelt --help)\n";
    return 2;
}

}  // namespace qelt::app
