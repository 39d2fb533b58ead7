// The commands load no Qt library: what the dynamic loader brings into the qelt process, read
// from its own trace (LD_DEBUG=libs), for each command and picture format.
#include "tests/image/HandMadePictures.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qelt::cli {
namespace {

using imagetest::Le16;
using imagetest::Le32;

// A complete 24-bit BMP of 128 x 64: dark on the left half, light on the right.
std::string Bmp128x64() {
    std::string pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) pixels += std::string(3, x < 64 ? '\x10' : '\xf0');
    const std::string info = Le32(40) + Le32(128) + Le32(64) + Le16(1) + Le16(24) + Le32(0) +
                             Le32(static_cast<std::uint32_t>(pixels.size())) + Le32(2835) + Le32(2835) + Le32(0) +
                             Le32(0);
    return "BM" + Le32(static_cast<std::uint32_t>(54 + pixels.size())) + Le32(0) + Le32(54) + info + pixels;
}

// A 2 x 2 RGB PNG, one row black and one white.
std::string Png2x2() {
    const std::string rows =
        std::string("\0", 1) + std::string(6, '\0') + std::string("\0", 1) + std::string(6, '\xff');
    return imagetest::PngFile(2, 2, imagetest::Zlib(rows));
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CommandsWithoutQt : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("qelt-without-qt-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "empty");
        std::ofstream(dir_ / "picture.bmp", std::ios::binary) << Bmp128x64();
        std::ofstream(dir_ / "picture.png", std::ios::binary) << Png2x2();
        std::ofstream(dir_ / "page.hex") << std::string(2048, 'a');
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs qelt with `args` under the loader's trace, in dir_; returns every trace line it wrote.
    std::string LoaderTrace(const std::vector<std::string>& args, testing::ProgramEnd& end) {
        const std::filesystem::path traces = dir_ / "traces";
        std::filesystem::remove_all(traces);
        std::filesystem::create_directories(traces);
        std::vector<std::string> command = {"/usr/bin/env",
                                            "-u",
                                            "DISPLAY",
                                            "-u",
                                            "WAYLAND_DISPLAY",
                                            "LD_DEBUG=libs",
                                            "LD_DEBUG_OUTPUT=" + (traces / "trace").string(),
                                            "QELT_HID=virtual",
                                            "QELT_SYSFS_ROOT=" + (dir_ / "empty").string(),
                                            "QELT_DEV_ROOT=" + (dir_ / "empty").string(),
                                            QELT_BINARY};
        command.insert(command.end(), args.begin(), args.end());
        end = testing::RunProgram(command, dir_.string());
        std::string trace;
        for (const auto& file : std::filesystem::directory_iterator(traces)) trace += ReadAll(file.path());
        return trace;
    }

    std::filesystem::path dir_;
};

TEST_F(CommandsWithoutQt, NoCommandLoadsAQtLibrary) {
    const std::vector<std::vector<std::string>> cases = {
        {"--version"},
        {"--help"},
        {"convert", "picture.bmp"},
        {"convert", "picture.png", "--format", "png", "-o", "out.png"},
        {"convert", "picture.bmp", "--dither", "atkinson", "--format", "c"},
        {"render", "page.hex", "-o", "page.png"},
        {"send", "lcd", "picture.bmp", "--quiet"},
        {"play", "picture.bmp", "picture.png", "--delay", "1"},
        {"devices"},
    };
    for (const auto& args : cases) {
        std::string name;
        for (const std::string& arg : args) name += arg + ' ';
        SCOPED_TRACE(name);
        testing::ProgramEnd end;
        const std::string trace = LoaderTrace(args, end);
        EXPECT_EQ(end.code, 0) << end.err;
        // The trace is there and names what the process did load, so an absent Qt means something.
        ASSERT_NE(trace.find("libc.so.6"), std::string::npos) << "no loader trace:\n" << trace;
        const std::size_t qt = trace.find("libQt");
        EXPECT_EQ(qt, std::string::npos) << "qelt loads " << trace.substr(qt, trace.find('\n', qt) - qt);
        // FFmpeg's libraries are the video program's alone.
        for (const char* ffmpeg : {"libavcodec", "libavformat", "libswscale"}) {
            const std::size_t at = trace.find(ffmpeg);
            EXPECT_EQ(at, std::string::npos) << "qelt loads " << trace.substr(at, trace.find('\n', at) - at);
        }
    }
}

// A file that no picture format claims goes to the video program, which alone loads FFmpeg.
TEST_F(CommandsWithoutQt, OnlyAVideoLoadsFfmpegsLibraries) {
    std::ofstream(dir_ / "noise.qelt", std::ios::binary) << std::string(3000, '\x07');
    testing::ProgramEnd end;
    const std::string trace = LoaderTrace({"play", "noise.qelt"}, end);
    EXPECT_EQ(end.code, 1) << end.err;
    EXPECT_NE(end.err.find("neither a picture nor a video"), std::string::npos) << end.err;
    EXPECT_NE(trace.find("libavformat"), std::string::npos) << "the video program ran under the same trace";
    EXPECT_EQ(trace.find("libQt"), std::string::npos);
}

}  // namespace
}  // namespace qelt::cli
