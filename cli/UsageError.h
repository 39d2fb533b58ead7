// How a command refuses the arguments it was given: one line on standard error, and the usage exit code.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace qelt::cli {

// Writes "qelt COMMAND: COMPLAINT" on `err`; returns ExitUsage.
int UsageError(std::string_view command, const std::string& complaint, std::ostream& err);

}  // namespace qelt::cli
