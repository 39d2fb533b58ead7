// Starting the window where there is no display: a clear message and a usage exit, not Qt's abort.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

TEST(WindowStart, WithoutADisplayItSaysSoAndExitsWithTwo) {
    const std::filesystem::path err = std::filesystem::temp_directory_path() / "qelt-no-display.err";
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + QELT_BINARY +
                                "' > /dev/null 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(err);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("there is no display"), std::string::npos) << text;
    EXPECT_NE(text.find("qelt --help"), std::string::npos) << text;
    std::filesystem::remove(err);
}
