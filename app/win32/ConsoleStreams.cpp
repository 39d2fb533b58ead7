/*
 * Prepares the C runtime's output streams of a Windows program, for raw bytes or for the parent's
 * console.
 */
#include "app/win32/ConsoleStreams.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>  // __argc
#include <fcntl.h>
#include <io.h>

namespace qelt::app::win32 {

void UseBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

bool AttachParentConsoleForCommands() {
    // A non-null handle means the output already goes somewhere.
    if (__argc < 2 || GetStdHandle(STD_OUTPUT_HANDLE) != nullptr || !AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    return std::freopen("CONOUT$", "w", stdout) != nullptr && std::freopen("CONOUT$", "w", stderr) != nullptr;
}

}  // namespace qelt::app::win32
