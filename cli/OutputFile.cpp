#include "cli/OutputFile.h"

#include "cli/Cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>

namespace qelt::cli {

namespace {

// Writes beside the target and renames over it, so a failed write leaves no half file.
// Empty on success, else why not.
std::string WriteFile(const std::string& target, const std::string& bytes) {
    std::random_device random;
    std::string temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
        temporary = target + ".partial-" + std::to_string(random());
        errno = 0;
        file = std::fopen(temporary.c_str(), "wbx");
        if (file == nullptr && errno != EEXIST) break;
    }
    if (file == nullptr) return errno != 0 ? std::strerror(errno) : "cannot create a file beside it";

    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return std::strerror(!written ? writeError : closeError);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        std::remove(temporary.c_str());
        return std::strerror(renameError);
    }
    return {};
}

}  // namespace

int WriteOutput(const std::string& target, const std::string& bytes, std::ostream& out, std::ostream& err,
                const std::string& command) {
    if (!target.empty() && target != "-") {
        if (const std::string why = WriteFile(target, bytes); !why.empty()) {
            err << "qelt " << command << ": cannot write " << target << ": " << why << '\n';
            return ExitFailure;
        }
        return ExitOk;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
        err << "qelt " << command << ": cannot write to standard output\n";
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace qelt::cli
