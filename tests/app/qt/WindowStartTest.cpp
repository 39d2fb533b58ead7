// Starting the window from qelt without a command: the window program it becomes, closed by a
// session's signal; and where there is no display, a clear message and a usage exit, not Qt's abort.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// A display number no X server here answers to: neither its socket nor its lock file exists.
std::string UnusedDisplay() {
    for (int n = 99; n < 400; ++n) {
        const std::string number = std::to_string(n);
        const bool taken = std::filesystem::exists("/tmp/.X11-unix/X" + number) ||
                           std::filesystem::exists("/tmp/.X" + number + "-lock");
        if (!taken) return ":" + number;
    }
    return ":399";
}

struct StartCase {
    const char* name;
    std::string environment;  // as `env` takes it
};

TEST(WindowStart, WithoutAReachableDisplayItSaysSoAndExitsWithTwo) {
    const StartCase cases[] = {
        {"no display named", "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"},
        {"a display nobody serves", "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + UnusedDisplay()},
        {"a Wayland socket that is not there", "-u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=qelt-no-such-socket"},
    };
    const std::filesystem::path err =
        std::filesystem::temp_directory_path() / ("qelt-no-display-" + std::to_string(::getpid()) + ".err");
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string command =
            "env " + c.environment + " '" + QELT_BINARY + "' > /dev/null 2> '" + err.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 2);
        std::ifstream in(err);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(text.rfind("qelt: there is no display", 0), 0u) << text;
        EXPECT_NE(text.find("qelt --help"), std::string::npos) << text;
    }
    std::filesystem::remove(err);
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether the process catches `sig` (its handler is installed), from its SigCgt mask.
bool Catches(pid_t pid, int sig) {
    std::istringstream status(ReadAll("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    }
    return false;
}

// Starts qelt with `args` in `folder` on the offscreen platform, stderr into `err`.
pid_t StartWindow(const std::filesystem::path& folder, const std::filesystem::path& err,
                  std::vector<std::string> args) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen(err.c_str(), "w", stderr);
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QELT_HID", "virtual", 1);
        args.insert(args.begin(), "qelt");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(QELT_BINARY, argv.data());
        ::_exit(127);
    }
    return pid;
}

TEST(WindowStart, WithoutACommandQeltBecomesTheWindowProgramWhichASignalClosesCleanly) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qelt-window-start-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path err = folder / "err.txt";
    const pid_t pid = StartWindow(folder, err, {});
    ASSERT_GE(pid, 0);
    // The window is up once its signal handlers are: a signal from then on must close it.
    int status = 0;
    bool ended = false;
    for (int wait = 0; wait < 3000 && !Catches(pid, SIGTERM); ++wait) {
        if ((ended = ::waitpid(pid, &status, WNOHANG) == pid)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(ended) << "qelt ended before its window opened: " << ReadAll(err);
    // The same process, now the window program, not a child of qelt.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe");
    EXPECT_EQ(program.filename(), "qelt-window");
    EXPECT_EQ(program.parent_path(), std::filesystem::path(QELT_BINARY).parent_path());
    if (!Catches(pid, SIGTERM)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the window never set up its signal handlers";
    }

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(err);
    // Its unload ran: the position was saved where it was started.
    EXPECT_FALSE(ReadAll(folder / "Qelt.INI").empty());
    std::filesystem::remove_all(folder);
}

TEST(WindowStart, AFileAsTheOneArgumentOpensTheWindowWithIt) {
    // A file that is no picture: the window opens and says on stderr why it did not load it.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qelt-window-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path err = folder / "err.txt";
    const std::filesystem::path notes = folder / "notes.txt";
    std::ofstream(notes) << "no picture\n";
    const pid_t pid = StartWindow(folder, err, {notes.string()});
    ASSERT_GE(pid, 0);
    const std::string said = notes.string() + " is not opened: ";
    int status = 0;
    bool ended = false;
    for (int wait = 0; wait < 3000 && ReadAll(err).find(said) == std::string::npos; ++wait) {
        if ((ended = ::waitpid(pid, &status, WNOHANG) == pid)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(ended) << "qelt ended instead of opening the window: " << ReadAll(err);
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename(), "qelt-window");
    EXPECT_NE(ReadAll(err).find("qelt: " + said), std::string::npos) << ReadAll(err);
    for (int wait = 0; wait < 3000 && !Catches(pid, SIGTERM); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGTERM);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(err);
    std::filesystem::remove_all(folder);
}

TEST(WindowStart, WithoutTheWindowProgramQeltSaysWhereItLooked) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qelt-alone-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "bin");
    const std::filesystem::path qelt = folder / "bin" / "qelt";
    std::filesystem::copy_file(QELT_BINARY, qelt);
    const std::string command = "'" + qelt.string() + "' 2> '" + (folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string expected = "qelt: cannot start the window program " +
                                 (folder / "libexec" / "qelt" / "qelt-window").string() +
                                 ": No such file or directory; reinstall qelt";
    const std::string text = ReadAll(folder / "err.txt");
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    std::filesystem::remove_all(folder);
}

}  // namespace
