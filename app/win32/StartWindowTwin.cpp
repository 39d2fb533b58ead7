#include "app/WindowMain.h"

#include "app/win32/ConsoleStreams.h"
#include "support/windows/SystemText.h"

#include <windows.h>

#include <iostream>
#include <string>

namespace qelt::app {

namespace {

using support::windows::SystemText;

const bool StreamsReady = [] {
    win32::UseBinaryStandardOutput();
    return true;
}();

}  // namespace

// The console twin opens no window itself: it starts qelt.exe beside it and returns at once, so
// the console is free again while the window is open.
int RunWindow(int argc, char** argv) {
    std::string self(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) {
            std::cerr << "qelt: cannot find where qelt.com lies: " << SystemText(GetLastError()) << '\n';
            return 2;
        }
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::string window = self.substr(0, self.find_last_of("\\/") + 1) + "qelt.exe";
    std::string commandLine = "\"" + window + "\"";
    // The picture to open goes along; a Windows path holds no quote.
    if (argc > 1) commandLine += " \"" + std::string(argv[1]) + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(window.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::cerr << "qelt: cannot start the window, " << window << ": " << SystemText(GetLastError()) << '\n';
        return 2;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

}  // namespace qelt::app
