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

// A program started in `directory` with its output and errors in files there, new ones each run: a
// process that Wine starts on the way may inherit them and outlive the program. `creationFlags` as
// CreateProcess takes them (CREATE_NO_WINDOW gives it a console of its own); `input` its standard
// input, this process's own when null.
class StartedProgram {
public:
    StartedProgram(const std::string& commandLine, const std::filesystem::path& directory, DWORD creationFlags = 0,
                   HANDLE input = nullptr)
        : outPath_(RunFile(directory, "out")), errPath_(RunFile(directory, "err")) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        out_ = CreateFileA(outPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        err_ = CreateFileA(errPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input != nullptr ? input : GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out_;
        startup.hStdError = err_;
        std::string line = commandLine;
        const std::string where = directory.string();
        started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, creationFlags, nullptr, where.c_str(),
                                  &startup, &process_) != 0;
    }
    ~StartedProgram() {
        if (started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 9);
        Close();
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool Started() const { return started_; }
    DWORD Id() const { return process_.dwProcessId; }

    // Waits for the end up to `waitMs`; a program still running then is ended and has no exit code.
    RunResult Finish(DWORD waitMs) {
        RunResult run;
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, waitMs) == WAIT_TIMEOUT)
                TerminateProcess(process_.hProcess, 9);
            else
                GetExitCodeProcess(process_.hProcess, &run.ExitCode);
        }
        Close();
        const auto read = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        run.Out = read(outPath_);
        run.Err = read(errPath_);
        return run;
    }

private:
    static int NextRun() {
        static int runs = 0;
        return ++runs;
    }
    std::string RunFile(const std::filesystem::path& directory, const char* name) const {
        return (directory / (name + std::string("-") + std::to_string(run_) + ".txt")).string();
    }
    void Close() {
        for (HANDLE* handle : {&process_.hThread, &process_.hProcess, &out_, &err_})
            if (*handle != nullptr && *handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
        process_ = {};
        out_ = err_ = nullptr;
        started_ = false;
    }

    const int run_ = NextRun();
    std::string outPath_, errPath_;
    HANDLE out_ = nullptr, err_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// Runs `commandLine` in `directory` with its output and errors in files there, and waits for it
// up to `waitMs`.
inline RunResult RunWaiting(const std::string& commandLine, const std::filesystem::path& directory,
                            DWORD waitMs = 60000) {
    return StartedProgram(commandLine, directory).Finish(waitMs);
}

// A Ctrl+C this process passes on leaves it running.
inline BOOL WINAPI KeepFromCtrlC(DWORD event) { return event == CTRL_C_EVENT; }

// Ctrl+C as a user presses it in the console of the program `processId` (started with a console of
// its own): the event goes to every process attached there, so this one joins it, and goes back to
// its own console after.
inline bool PressCtrlC(DWORD processId) {
    static const bool kept = SetConsoleCtrlHandler(KeepFromCtrlC, TRUE) != 0;
    const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE own[3];
    for (int k = 0; k < 3; ++k) own[k] = GetStdHandle(streams[k]);
    FreeConsole();
    const bool sent = kept && AttachConsole(processId) && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    FreeConsole();
    AttachConsole(ATTACH_PARENT_PROCESS);
    // Attaching put the console's handles in place of this process's own, which later programs inherit.
    for (int k = 0; k < 3; ++k) SetStdHandle(streams[k], own[k]);
    return sent;
}

}  // namespace qelt::testing
