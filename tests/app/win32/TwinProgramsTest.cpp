// The two Windows programs: qelt.exe a window program without a console, qelt.com its console twin
// that cmd finds first for "qelt", prints to the console and hands the exit code to the shell.
#include "tests/image/ParityCheck.h"
#include "tests/support/WindowsProgramRun.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace qelt {
namespace {

namespace fs = std::filesystem;
using testing::RunResult;
using testing::RunWaiting;
using testing::WindowsPath;

// The subsystem field of a program's PE header: 2 a window program, 3 a console one.
int SubsystemOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    in.read(reinterpret_cast<char*>(&dos), sizeof dos);
    // From the start of the NT headers this skips the 4-byte signature and the 20-byte file header
    // to reach the optional header. Subsystem lies 68 bytes into it in PE32 and PE32+ alike, as
    // PE32+ drops the 4-byte BaseOfData and widens ImageBase by 4. With e_lfanew 128 the seek goes
    // to 220.
    in.seekg(dos.e_lfanew + 4 + static_cast<long>(sizeof(IMAGE_FILE_HEADER)) + 68);  // Subsystem's offset, both widths
    WORD subsystem = 0;
    in.read(reinterpret_cast<char*>(&subsystem), sizeof subsystem);
    // A failed read leaves the stream failed through the later calls, so a missing or short file
    // yields -1, which matches neither subsystem.
    return in ? subsystem : -1;
}

// The bytes the hex digits stand for.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    // Two digits make one byte and an odd last digit is dropped: "1b40f" gives 0x1B, 0x40.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Each test gets its own directory holding both programs and the picture. Commands run there, so
// cmd finds "qelt" in the current directory, where its usual extension order tries .com before
// .exe.
class TwinProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        programs_ = fs::path(WindowsPath(QELT_BINARY)).parent_path();
        dir_ = fs::temp_directory_path() / ("qelt-twins-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        for (const char* name : {"qelt.exe", "qelt.com"}) fs::copy_file(programs_ / name, dir_ / name);
        for (const image::testing::ParityPicture& p : image::testing::ParityPictures()) {
            if (p.Name != Picture) continue;
            // The temporary stream closes at the end of this statement, so the picture is complete
            // before a program opens it.
            std::ofstream(dir_ / Picture, std::ios::binary)
                .write(reinterpret_cast<const char*>(p.Bytes.data()), static_cast<std::streamsize>(p.Bytes.size()));
        }
    }
    void TearDown() override {
        // With an error code, a file that cannot be deleted, such as a program still running, does
        // not make the teardown throw.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static constexpr const char* Picture = "bmp-8-palette-64x32.bmp";
    fs::path programs_, dir_;
};

TEST_F(TwinProgramsTest, TheWindowProgramHasNoConsoleAndItsTwinIsAConsoleProgram) {
    EXPECT_EQ(SubsystemOf((programs_ / "qelt.exe").string()), IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_EQ(SubsystemOf((programs_ / "qelt.com").string()), IMAGE_SUBSYSTEM_WINDOWS_CUI);
}

TEST_F(TwinProgramsTest, CmdFindsTheConsoleTwinAndWaitsForItsExitCode) {
    const std::string page = image::testing::ReadParityPages(QELT_PARITY_PAGES)[Picture];
    // An empty page would reduce the expected outputs below to a lone newline and to nothing.
    ASSERT_FALSE(page.empty());
    // Standard output is compared whole: the hex page ends in one newline, while the raw bytes
    // have nothing after them.
    const struct {
        const char* command;
        DWORD exitCode;
        std::string out;
        const char* errMentions;
    } cases[] = {
        {"cmd /c qelt convert bmp-8-palette-64x32.bmp", 0, page + "\n", ""},
        {"cmd /c qelt convert bmp-8-palette-64x32.bmp --format bin", 0, Bytes(page), ""},
        {"cmd /c qelt convert missing.bmp", 1, "", "missing.bmp"},
        {"cmd /c qelt frobnicate", 2, "", "unknown command 'frobnicate'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const RunResult run = RunWaiting(c.command, dir_);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Err;
        EXPECT_EQ(run.Out, c.out);
        // An empty errMentions is found at position 0 of any text, so the successful rows accept
        // whatever is on the error stream.
        EXPECT_NE(run.Err.find(c.errMentions), std::string::npos) << run.Err;
    }
}

// PNG files come from the system's encoder; a target Windows refuses fails as on Linux and keeps its old bytes.
TEST_F(TwinProgramsTest, PngFilesAreWrittenAndARefusedTargetKeepsItsOldFile) {
    // A missing file reads as an empty string, so the comparisons below fail instead of throwing.
    const auto read = [&](const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::ofstream(dir_ / "kept.png", std::ios::binary) << "old";
    // The read-only attribute is what makes Windows refuse the last row's target.
    ASSERT_TRUE(SetFileAttributesA((dir_ / "kept.png").string().c_str(), FILE_ATTRIBUTE_READONLY));
    // The rows depend on their order: the second writes page.bin, which the third renders. A null
    // png skips the signature check.
    const struct {
        const char* command;
        DWORD exitCode;
        const char* png;  // the PNG file the command makes
        const char* err;
    } cases[] = {
        {"cmd /c qelt convert bmp-8-palette-64x32.bmp --format png -o dots.png", 0, "dots.png", ""},
        {"cmd /c qelt convert bmp-8-palette-64x32.bmp --format bin -o page.bin", 0, nullptr, ""},
        {"cmd /c qelt render page.bin -o glass.png", 0, "glass.png", ""},
        {"cmd /c qelt convert bmp-8-palette-64x32.bmp --format png -o kept.png", 1, nullptr,
         "qelt convert: cannot write kept.png: Access denied.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const RunResult run = RunWaiting(c.command, dir_);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Err, c.err);
        if (c.png) {
            EXPECT_EQ(read(c.png).substr(0, 4), "\x89PNG");
        }
    }
    EXPECT_EQ(read("kept.png"), "old");

    // The virtual controller's display picture, 512 x 256 as the header says.
    SetEnvironmentVariableA("QELT_HID", "virtual");
    // Set in the test's own environment, which child processes inherit by default.
    SetEnvironmentVariableA("QELT_VIRTUAL_DISPLAY", "lcd.png");
    const RunResult sent = RunWaiting("cmd /c qelt send lcd bmp-8-palette-64x32.bmp --quiet", dir_);
    // Both variables are removed before the checks, because a failing ASSERT leaves the test at
    // once and would let them reach later tests.
    SetEnvironmentVariableA("QELT_HID", nullptr);
    SetEnvironmentVariableA("QELT_VIRTUAL_DISPLAY", nullptr);
    EXPECT_EQ(sent.ExitCode, 0u) << sent.Err;
    const std::string lcd = read("lcd.png");
    // 8 bytes of signature, 4 of chunk length, 4 of chunk type and 4 each for width and height
    // make 24.
    ASSERT_GE(lcd.size(), 24u) << sent.Err;
    // Big-endian 00 00 02 00 is 512 and 00 00 01 00 is 256. The explicit length 12 keeps the zero
    // bytes, at which a plain literal would end.
    EXPECT_EQ(lcd.substr(12, 12), std::string("IHDR\0\0\x02\0\0\0\x01\0", 12));
}

// Carries the search through the single LPARAM of EnumWindows: Process goes in, 0 meaning any
// process but the test's own, and Window comes out.
struct FoundWindow {
    DWORD Process = 0;
    HWND Window = nullptr;
};

// Called for one top-level window after another; TRUE goes on to the next and FALSE stops, so the
// first match wins. The caption must be exactly "Qelt"; a longer one, even cut to the buffer's 15
// characters, does not match.
BOOL CALLBACK TakeQeltWindow(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<FoundWindow*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[16] = {};
    GetWindowTextA(window, caption, sizeof caption);
    const bool theirs = found->Process != 0 ? owner == found->Process : owner != GetCurrentProcessId();
    if (!theirs || !IsWindowVisible(window) || std::string(caption) != "Qelt") return TRUE;
    found->Window = window;
    return FALSE;
}

// The visible top-level window captioned "Qelt" of process `process`, or of any process but ours.
HWND QeltWindowOf(DWORD process) {
    FoundWindow found{process, nullptr};
    // The result is ignored because EnumWindows also returns FALSE when the callback stops it; a
    // null Window is what tells that nothing was found.
    EnumWindows(&TakeQeltWindow, reinterpret_cast<LPARAM>(&found));
    return found.Window;
}

// A control's text in another process: asked for with WM_GETTEXT, which GetWindowText does not send there.
std::string ControlText(HWND control) {
    DWORD_PTR length = 0;
    // The time limit keeps a hung window from blocking the test; the text then counts as empty.
    if (!SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
    // WM_GETTEXT counts the terminating null in the buffer size but not in its result: 5
    // characters need 6 bytes, and the resize to 5 cuts the null off.
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                        &copied);
    text.resize(copied);
    return text;
}

TEST_F(TwinProgramsTest, APictureNamedOnTheCommandLineOpensInTheWindow) {
    const std::string page = image::testing::ReadParityPages(QELT_PARITY_PAGES)[Picture];
    ASSERT_FALSE(page.empty());
    // Explorer's "Open with" starts qelt.exe with the file; cmd finds qelt.com, which hands it on.
    const std::string direct = "\"" + (dir_ / "qelt.exe").string() + "\" " + Picture;
    for (const std::string& command : {direct, "cmd /c qelt " + std::string(Picture)}) {
        SCOPED_TRACE(command);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // CreateProcessA takes a non-const buffer, so each round passes a copy.
        std::string line = command;
        const std::string where = dir_.string();
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, where.c_str(), &startup,
                                   &process));
        HWND window = nullptr;
        std::string text;
        // The window appears and fills some time after the start, so it is polled: 300 rounds of
        // 100 ms, about 30 seconds plus the time the messages take.
        for (int wait = 0; wait < 300 && text != page; ++wait) {
            Sleep(100);
            // Started directly, the window belongs to the process just created. Through cmd that
            // id is cmd's own, so any other process's window is accepted.
            window = QeltWindowOf(command == direct ? process.dwProcessId : 0);
            // Text1 is the control numbered 100 + its place in the window's list of controls.
            if (window != nullptr) text = ControlText(GetDlgItem(window, 108));
        }
        EXPECT_EQ(text, page);
        if (window != nullptr) {
            DWORD windowProcess = 0;
            GetWindowThreadProcessId(window, &windowProcess);
            // The window must be gone before the next round, whose search by caption alone could
            // otherwise find this one.
            PostMessageA(window, WM_CLOSE, 0, 0);
            HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, windowProcess);
            if (handle != nullptr) {
                EXPECT_EQ(WaitForSingleObject(handle, 30000), WAIT_OBJECT_0);
                CloseHandle(handle);
            }
        }
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

}  // namespace
}  // namespace qelt
