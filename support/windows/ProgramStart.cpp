#include "support/ProgramStart.h"

namespace qelt::support {

// The Windows build is one program with its console twin: there is no other to become.
ProgramStartFailure BecomeProgram(const std::string& name, const std::string&, char**) {
    ProgramStartFailure failure;
    failure.Program = name;
    failure.Error = "the Windows build has no such program";
    return failure;
}

}  // namespace qelt::support
