// Starting the window, the program's desktop mode: each toolkit's front end has its own.
#pragma once

namespace qelt::app {

// Runs the window until it is closed (or the session ends it by signal); returns the exit code.
int RunWindow(int argc, char** argv);

}  // namespace qelt::app
