// Runs a Windows program to its end with its output and errors caught, for the tests under Wine.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qelt::testing {

// The build's unix path as Wine names it on the current drive.
inline std::string WindowsPath(const std::string& path) {
    char full[MAX_PATH * 4] = {};
    GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return full;
}

struct RunResult {
    DWORD ExitCode = 0xFFFFFFFF;
    std::string Out, Err;
};

// Runs `commandLine` in `directory` with its output and errors in files there, and waits for it
// up to `waitMs`.
inline RunResult RunWaiting(const std::string& commandLine, const std::filesystem::path& directory,
                            DWORD waitMs = 60000) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::string outPath = (directory / "out.txt").string(), errPath = (directory / "err.txt").string();
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string line = commandLine;
    RunResult run;
    const std::string where = directory.string();
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, where.c_str(), &startup, &process)) {
        WaitForSingleObject(process.hProcess, waitMs);
        GetExitCodeProcess(process.hProcess, &run.ExitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    run.Out = read(outPath);
    run.Err = read(errPath);
    return run;
}

}  // namespace qelt::testing
