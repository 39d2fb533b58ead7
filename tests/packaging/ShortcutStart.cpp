// Starts the program a shortcut (.lnk) names as Explorer does, in the shortcut's start folder, waits
// for its window, closes it and checks that the window saved its settings there. For
// scripts/test-windows, which runs it on the Start-menu shortcut the installer made.
// Usage: shortcut-start SHORTCUT.lnk EXPECTED-TARGET
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>

namespace {

using Microsoft::WRL::ComPtr;

constexpr const char* WindowClass = "QeltMainWindow";

struct Shortcut {
    std::string Target, StartFolder;
};

bool Read(const char* path, Shortcut& shortcut) {
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;
    wchar_t wide[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH * 2);
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
        FAILED(link.As(&file)) || FAILED(file->Load(wide, STGM_READ)))
        return false;
    char target[MAX_PATH] = {}, folder[MAX_PATH] = {};
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, 0)) || FAILED(link->GetWorkingDirectory(folder, MAX_PATH)))
        return false;
    shortcut = {target, folder};
    return true;
}

struct Search {
    DWORD Process;
    HWND Found = nullptr;
};

BOOL CALLBACK Match(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (process != search->Process || std::string(name) != WindowClass) return TRUE;
    search->Found = window;
    return FALSE;
}

HWND WaitForWindow(DWORD process) {
    for (int i = 0; i < 600; ++i) {
        Search search{process};
        EnumWindows(&Match, reinterpret_cast<LPARAM>(&search));
        if (search.Found != nullptr) return search.Found;
        Sleep(100);
    }
    return nullptr;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "shortcut-start: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: shortcut-start SHORTCUT.lnk EXPECTED-TARGET");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Shortcut shortcut;
    if (!Read(argv[1], shortcut)) return Fail(std::string("cannot read the shortcut ") + argv[1]);
    if (lstrcmpiA(shortcut.Target.c_str(), argv[2]) != 0)
        return Fail("the shortcut starts " + shortcut.Target + ", not " + argv[2]);
    const std::string settings = shortcut.StartFolder + "\\Qelt.INI";
    if (GetFileAttributesA(shortcut.StartFolder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return Fail("the shortcut's start folder " + shortcut.StartFolder + " is missing");
    if (GetFileAttributesA(settings.c_str()) != INVALID_FILE_ATTRIBUTES)
        return Fail(settings + " is there before the window ever ran");

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = "\"" + shortcut.Target + "\"";
    if (!CreateProcessA(shortcut.Target.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        shortcut.StartFolder.c_str(), &startup, &process))
        return Fail("cannot start " + shortcut.Target);
    HWND window = WaitForWindow(process.dwProcessId);
    if (window == nullptr) {
        TerminateProcess(process.hProcess, 1);
        return Fail("no window of " + shortcut.Target + " within a minute");
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!ended) return Fail("the window did not close within 30 s");
    if (code != 0) return Fail("the window ended with " + std::to_string(code));
    if (GetFileAttributesA(settings.c_str()) == INVALID_FILE_ATTRIBUTES) return Fail("the window saved no " + settings);
    std::printf("%s started in %s, closed, saved %s\n", shortcut.Target.c_str(), shortcut.StartFolder.c_str(),
                settings.c_str());
    return 0;
}
