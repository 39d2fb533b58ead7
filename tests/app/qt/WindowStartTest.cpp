// Starting the window where there is no display: a clear message and a usage exit, not Qt's abort.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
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

}  // namespace
