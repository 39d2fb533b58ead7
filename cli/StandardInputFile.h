// Standard input kept in a file of its own, so that every decoder can open it by name.
#pragma once

#include <string>

namespace qelt::cli {

// The file's name, read from standard input on the first call (later calls get the same file);
// empty with `error` set when it cannot be kept. The file is removed when the program ends.
const std::string& StandardInputPath(std::string& error);

}  // namespace qelt::cli
