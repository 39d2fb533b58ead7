// Where a subcommand's result goes: standard output, or a file written whole or not at all.
#pragma once

#include <iosfwd>
#include <string>

namespace qelt::cli {

// The complaint when `target` names the same file as `input` (by any path or link), which the
// output would overwrite before it is read; empty otherwise and for standard input and output.
std::string OutputNamesInput(const std::string& target, const std::string& input);

// Writes `bytes` to `target` ("" or "-": `out`). On failure says so on `err`, naming `command`.
// Returns the exit code.
int WriteOutput(const std::string& target, const std::string& bytes, std::ostream& out, std::ostream& err,
                const std::string& command);

}  // namespace qelt::cli
