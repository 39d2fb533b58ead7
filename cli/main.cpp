// qelt: no arguments opens the window; a subcommand works without a display.
#include "app/WindowMain.h"
#include "cli/Cli.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace qelt::cli;
    if (argc < 2) return qelt::app::RunWindow(argc, argv);

    const std::string command = argv[1];
    const Args rest(argv + 2, argv + argc);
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

    std::cerr << "qelt: unknown command '" << command << "'\n\n" << UsageText();
    return ExitUsage;
}
