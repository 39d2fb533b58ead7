// The standard streams of the Windows programs, set up before main runs.
#pragma once

namespace qelt::app::win32 {

// Data on standard output goes out byte for byte: the C runtime's text mode would turn every
// 0x0A of a --format bin image into 0x0D 0x0A.
void UseBinaryStandardOutput();

// qelt.exe has no console of its own; run with a command from one, it prints into that console,
// unless its output already goes somewhere. True when it attached.
bool AttachParentConsoleForCommands();

}  // namespace qelt::app::win32
