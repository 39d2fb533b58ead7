/*
 * Writes the complaint and returns the exit code, so a command can refuse in one return statement.
 */
#include "cli/UsageError.h"

#include "cli/Cli.h"

#include <ostream>

namespace qelt::cli {

int UsageError(std::string_view command, const std::string& complaint, std::ostream& err) {
    err << "qelt " << command << ": " << complaint << "\n";
    return ExitUsage;
}

}  // namespace qelt::cli
