// The folder of the running program's own file, where the programs and modules installed with it are found.
#pragma once

#include <string>

namespace qelt::support::posix {

// The folder of /proc/self/exe with links resolved, ending in "/"; empty (errno set) when the
// system does not say.
std::string ProgramFolder();

}  // namespace qelt::support::posix
