#include "support/ProgramStart.h"

#include "support/posix/ProgramFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qelt::support {

ProgramStartFailure BecomeProgram(const std::string& name, const std::string& installedFolder, char** argv) {
    ProgramStartFailure failure;
    const std::string folder = posix::ProgramFolder();
    if (folder.empty()) {
        failure.SelfUnknown = true;
        failure.Error = std::string("/proc/self/exe: ") + std::strerror(errno);
        return failure;
    }
    const std::string candidates[] = {
        folder + name,
        std::filesystem::path(folder + installedFolder + "/" + name).lexically_normal().string(),
    };
    // A missing file is expected at one of the two places; any other failure is the one to tell.
    failure.Program = candidates[1];
    int error = ENOENT;
    for (const std::string& program : candidates) {
        ::execv(program.c_str(), argv);
        if (errno != ENOENT) {
            failure.Program = program;
            error = errno;
        }
    }
    failure.Error = std::strerror(error);
    return failure;
}

}  // namespace qelt::support
