/*
 * Keeps a command from overwriting its own input and delivers finished bytes to a file or a
 * stream. Both functions take an empty target or "-" as the stream, and the clash check helps only
 * when it runs before WriteOutput.
 */
#include "cli/OutputFile.h"

#include "cli/Cli.h"
#include "support/WholeFileWrite.h"

#include <filesystem>
#include <ostream>

namespace qelt::cli {

std::string OutputNamesInput(const std::string& target, const std::string& input) {
    if (target.empty() || target == "-" || input == "-") return {};
    std::error_code ec;
    // Paths that cannot be compared, such as an output not yet made, count as no clash.
    if (!std::filesystem::equivalent(target, input, ec) || ec) return {};
    return "the output file " + target + " is the input " + input + " itself; give -o another file";
}

int WriteOutput(const std::string& target, const std::string& bytes, std::ostream& out, std::ostream& err,
                const std::string& command) {
    if (!target.empty() && target != "-") {
        if (const support::WriteResult written =
                support::WriteWholeFile(target, bytes, support::FolderRefusal::WriteInPlace);
            !written) {
            err << "qelt " << command << ": cannot write " << target << ": " << written.Reason << '\n';
            return ExitFailure;
        }
        return ExitOk;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the test, so that a failure of buffered bytes still reaches the exit code.
    out.flush();
    if (!out) {
        err << "qelt " << command << ": cannot write to standard output\n";
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace qelt::cli
