// Runs a program with its arguments' bytes as they are, its standard output where the test wants it.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qelt::testing {

struct ProgramEnd {
    int code = -1;  // exit code; -1 when it did not exit normally
    std::string out, err;
};

// Runs `args` (the program first) in `folder`; standard output goes to `outputPath` when given
// (such as /dev/full), else it is captured. `addressSpace` bytes, when not 0, limit its memory.
inline ProgramEnd RunProgram(const std::vector<std::string>& args, const std::string& folder,
                             const char* outputPath = nullptr, rlim_t addressSpace = 0) {
    auto slurp = [](std::FILE* file) {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
        return text;
    };
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ProgramEnd end;
    if (out == nullptr || err == nullptr) return end;
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int target = outputPath != nullptr ? ::open(outputPath, O_WRONLY) : ::fileno(out);
        if (target < 0 || ::dup2(target, 1) < 0 || ::dup2(::fileno(err), 2) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        const rlimit limit{addressSpace, addressSpace};
        if (addressSpace != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) end.code = WEXITSTATUS(status);
    end.out = slurp(out);
    end.err = slurp(err);
    return end;
}

}  // namespace qelt::testing
