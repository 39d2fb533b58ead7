// qelt: no arguments opens the window, and so does a picture file as the one argument the desktop
// gives; a subcommand works without a display.
#include "app/WindowMain.h"
#include "cli/Cli.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <system_error>

namespace {

using namespace qelt::cli;

int RunCommand(const std::string& command, const Args& rest) {
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << UsageText();
        return ExitOk;
    }
    if (command == "--version") {
        std::cout << VersionText() << '\n';
        return ExitOk;
    }
    if (command == "convert") return RunConvert(rest, std::cout, std::cerr);
    if (command == "send") return RunSend(rest, std::cout, std::cerr);
    if (command == "devices") return RunDevices(rest, std::cout, std::cerr);
    if (command == "render") return RunRender(rest, std::cout, std::cerr);
    if (command == "play") return RunPlay(rest, std::cout, std::cerr);

    std::cerr << "qelt: " << UnknownCommandText(command) << '\n';
    return ExitUsage;
}

// A word that is no command but names a file to open in the window ("Open with Qelt", qelt logo.png).
bool NamesAFile(const std::string& word) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(word, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Output that never reached standard output (a full disk, a closed pipe, /dev/full) fails the run,
// whichever command wrote it: checked once here, after the command, with what is still buffered.
// A command that failed already has said why.
int CheckedOutput(int code) {
    errno = 0;
    std::cout.flush();
    int error = errno;
    if (std::cout.good() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return code;
    if (error == 0) error = errno;
    if (error == 0) {
        // The write that failed came before (a text longer than the buffer): one more byte to a
        // stream that refuses bytes finds the reason again.
        std::clearerr(stdout);
        errno = 0;
        std::fputc('\n', stdout);
        std::fflush(stdout);
        error = errno;
    }
    if (code != ExitOk) return code;
    std::cerr << "qelt: cannot write to standard output"
              << (error != 0 ? ": " + std::generic_category().message(error) : std::string()) << '\n';
    return ExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (!IsCommandName(argv[1]) && NamesAFile(argv[1]))) return qelt::app::RunWindow(argc, argv);
    try {
        return CheckedOutput(RunCommand(argv[1], Args(argv + 2, argv + argc)));
    } catch (const std::bad_alloc&) {
        // The system refused memory somewhere no limit of ours foresaw: a failure, never an abort.
        std::cerr << "qelt: out of memory: the system refused the memory this command needs\n";
        return ExitFailure;
    }
}
