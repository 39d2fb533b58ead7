// qelt play of frames on standard input under Wine: what a console Ctrl+C does to a play that waits
// for its next frame.
#include "tests/support/WindowsProgramRun.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace qelt::testing {
namespace {

namespace fs = std::filesystem;

std::size_t LinesIn(const fs::path& path) {
    std::ifstream in(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// The writer keeps the pipe open and sends nothing more, so the play waits in its read; on Linux
// the signal ends that read, and a pipe on Windows must be cut short by the console handler.
TEST(StandardInputPlay, CtrlCEndsAPlayWaitingForItsNextFrame) {
    const fs::path dir = fs::temp_directory_path() / ("qelt-stream-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    ASSERT_TRUE(CreatePipe(&reading, &writing, &inherit, 0));
    SetHandleInformation(writing, HANDLE_FLAG_INHERIT, 0);
    SetEnvironmentVariableA("QELT_HID", "virtual");
    SetEnvironmentVariableA("QELT_VIRTUAL_RECORD", (dir / "record").string().c_str());
    const std::string qelt = (fs::path(WindowsPath(QELT_BINARY)).parent_path() / "qelt.com").string();
    StartedProgram play("\"" + qelt + "\" play -", dir, CREATE_NO_WINDOW, reading);
    SetEnvironmentVariableA("QELT_HID", nullptr);
    SetEnvironmentVariableA("QELT_VIRTUAL_RECORD", nullptr);
    CloseHandle(reading);
    ASSERT_TRUE(play.Started());
    const std::string frame = "P4\n128 64\n" + std::string(1024, '\0');
    for (int n = 0; n < 3; ++n) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(writing, frame.data(), DWORD(frame.size()), &written, nullptr));
    }
    for (int wait = 0; wait < 600 && LinesIn(dir / "record" / "times.txt") < 3; ++wait) Sleep(50);
    ASSERT_EQ(LinesIn(dir / "record" / "times.txt"), 3u);
    ASSERT_TRUE(PressCtrlC(play.Id()));
    const RunResult played = play.Finish(10000);
    CloseHandle(writing);
    EXPECT_EQ(played.ExitCode, 130u) << "still waiting for input 10 s after the Ctrl+C";
    EXPECT_NE(played.Out.find("3 frames shown, 0 dropped"), std::string::npos) << played.Out;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace qelt::testing
