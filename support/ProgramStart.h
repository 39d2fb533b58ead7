// Becoming another of the tool's programs, which lies beside this one or in its install folder (POSIX).
#pragma once

#include <string>

namespace qelt::support {

struct ProgramStartFailure {
    bool SelfUnknown = false;  // this program's own file could not be found
    std::string Program;       // the file that was tried last and failed
    std::string Error;         // the system's text
};

// Replaces this process with the program `name`, found beside this program's file or else in
// `installedFolder` relative to it, with `argv`; returns only when it cannot.
ProgramStartFailure BecomeProgram(const std::string& name, const std::string& installedFolder, char** argv);

}  // namespace qelt::support
