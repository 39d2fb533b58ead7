// Videos through Media Foundation: the frame layouts it hands out made RGBA, and qelt play of clips
// that Debian's ffmpeg made (make-clips) through the virtual controller at the bus's pace.
#include "play/mediafoundation/FrameLayouts.h"
#include "tests/support/WindowsProgramRun.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace qelt::play::mediafoundation {
namespace {

namespace fs = std::filesystem;
using Rgb = std::array<int, 3>;

struct LayoutCase {
    const char* Name;
    PixelLayout Layout;
    std::vector<std::uint8_t> Bytes;
    int Width, Height;
    long Stride;
    std::vector<Rgb> Expected;  // the shown pixels at the result's size, row by row
    int ResultWidth = 0;        // 0: the shown size
    int ResultHeight = 0;
    int Left = 0, Top = 0, ShownWidth = 0, ShownHeight = 0;
    YuvMatrix Matrix = YuvMatrix::Bt601;
    bool FullRange = false;
    bool LumaOnly = false;
};

// Studio levels: Y 81, U 90, V 240 is red in BT.601 (blue with U and V swapped), Y 235 and 16 with U
// and V at 128 white and black. 4:2:0 frames of 4 x 2: red chroma on the left, grey on the right.
// clang-format off
const LayoutCase LayoutCases[] = {
    {"bgrxTopDown", PixelLayout::Bgrx, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}, 2, 2, 8,
     {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}, {12, 11, 10}}},
    {"bgrxBottomRowFirst", PixelLayout::Bgrx, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}, 2, 2, -8,
     {{9, 8, 7}, {12, 11, 10}, {3, 2, 1}, {6, 5, 4}}},
    {"bgrRowsPadded", PixelLayout::Bgr, {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99}, 2, 2, 8,
     {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}, {12, 11, 10}}},
    {"nv12", PixelLayout::Nv12, {81, 81, 235, 235, 81, 81, 16, 126, 90, 240, 128, 128}, 4, 2, 4,
     {{254, 0, 0}, {254, 0, 0}, {255, 255, 255}, {255, 255, 255}, {254, 0, 0}, {254, 0, 0}, {0, 0, 0}, {128, 128, 128}}},
    {"i420", PixelLayout::I420, {81, 81, 235, 235, 81, 81, 16, 126, 90, 128, 240, 128}, 4, 2, 4,
     {{254, 0, 0}, {254, 0, 0}, {255, 255, 255}, {255, 255, 255}, {254, 0, 0}, {254, 0, 0}, {0, 0, 0}, {128, 128, 128}}},
    {"yv12", PixelLayout::Yv12, {81, 81, 235, 235, 81, 81, 16, 126, 240, 128, 90, 128}, 4, 2, 4,
     {{254, 0, 0}, {254, 0, 0}, {255, 255, 255}, {255, 255, 255}, {254, 0, 0}, {254, 0, 0}, {0, 0, 0}, {128, 128, 128}}},
    {"yuy2", PixelLayout::Yuy2, {81, 90, 235, 240, 16, 128, 126, 128}, 4, 1, 8,
     {{254, 0, 0}, {255, 179, 178}, {0, 0, 0}, {128, 128, 128}}},
    {"bt709", PixelLayout::Nv12, {63, 63, 102, 240}, 2, 1, 2, {{255, 1, 0}, {255, 1, 0}},
     0, 0, 0, 0, 0, 0, YuvMatrix::Bt709},
    {"fullRange", PixelLayout::Nv12, {76, 76, 85, 255}, 2, 1, 2, {{254, 0, 0}, {254, 0, 0}},
     0, 0, 0, 0, 0, 0, YuvMatrix::Bt601, true},
    // A coded frame larger than the picture shown, as decoders pad 1080 lines to 1088.
    {"apertureCropped", PixelLayout::Bgrx, {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0, 4, 4, 4, 0, 5, 5, 5, 0, 6, 6, 6, 0},
     3, 2, 12, {{5, 5, 5}, {6, 6, 6}}, 0, 0, 1, 1, 2, 1},
    // Each result pixel the average of what it covers: two by two, then three into two.
    {"averagedDown", PixelLayout::Bgrx, {0, 0, 0, 0, 200, 200, 200, 0, 40, 40, 40, 0, 100, 100, 100, 0,
                                         100, 100, 100, 0, 100, 100, 100, 0, 0, 0, 0, 0, 60, 60, 60, 0},
     4, 2, 16, {{100, 100, 100}, {50, 50, 50}}, 2, 1},
    {"nv12AveragedDown", PixelLayout::Nv12, {81, 81, 235, 235, 81, 81, 16, 126, 90, 240, 128, 128}, 4, 2, 4,
     {{254, 0, 0}, {160, 160, 160}}, 2, 1},
    {"thirdsAveraged", PixelLayout::Bgrx, {0, 0, 0, 0, 90, 90, 90, 0, 180, 180, 180, 0}, 3, 1, 12,
     {{30, 30, 30}, {150, 150, 150}}, 2, 1},
    // Luminance alone: Y as grey whatever the chroma, averaged before it is spread to 0..255
    // (81 is 76, 153 is 160).
    {"nv12LumaOnly", PixelLayout::Nv12, {81, 81, 235, 235, 81, 81, 16, 126, 90, 240, 128, 128}, 4, 2, 4,
     {{76, 76, 76}, {76, 76, 76}, {255, 255, 255}, {255, 255, 255}, {76, 76, 76}, {76, 76, 76}, {0, 0, 0}, {128, 128, 128}},
     0, 0, 0, 0, 0, 0, YuvMatrix::Bt601, false, true},
    {"i420LumaAveragedDown", PixelLayout::I420, {81, 81, 235, 235, 81, 81, 16, 126, 90, 128, 240, 128}, 4, 2, 4,
     {{76, 76, 76}, {160, 160, 160}}, 2, 1, 0, 0, 0, 0, YuvMatrix::Bt601, false, true},
    {"yuy2LumaOnly", PixelLayout::Yuy2, {81, 90, 235, 240, 16, 128, 126, 128}, 4, 1, 8,
     {{76, 76, 76}, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}}, 0, 0, 0, 0, 0, 0, YuvMatrix::Bt601, false, true},
    {"fullRangeLumaOnly", PixelLayout::Nv12, {76, 200, 85, 255}, 2, 1, 2, {{76, 76, 76}, {200, 200, 200}},
     0, 0, 0, 0, 0, 0, YuvMatrix::Bt601, true, true},
    // RGB frames keep their colours: the preparation takes their luminance itself.
    {"bgrxLumaOnly", PixelLayout::Bgrx, {1, 2, 3, 0}, 1, 1, 4, {{3, 2, 1}}, 0, 0, 0, 0, 0, 0, YuvMatrix::Bt601, false, true},
};
// clang-format on

class FrameScalerTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FrameScalerTest, MakesEachLayoutRgbaAtTheSizeAsked) {
    const LayoutCase& c = GetParam();
    FramePlanes planes;
    planes.Layout = c.Layout;
    planes.Bytes = c.Bytes.data();
    planes.Length = c.Bytes.size();
    planes.Width = c.Width;
    planes.Height = c.Height;
    planes.Stride = c.Stride;
    planes.Left = c.Left;
    planes.Top = c.Top;
    planes.ShownWidth = c.ShownWidth ? c.ShownWidth : c.Width;
    planes.ShownHeight = c.ShownHeight ? c.ShownHeight : c.Height;
    planes.Matrix = c.Matrix;
    planes.FullRange = c.FullRange;
    planes.LumaOnly = c.LumaOnly;
    RgbaFrame scaled;
    scaled.Resize(c.ResultWidth ? c.ResultWidth : planes.ShownWidth,
                  c.ResultHeight ? c.ResultHeight : planes.ShownHeight);
    FrameScaler scaler;
    ASSERT_TRUE(scaler.Scale(planes, scaled));
    std::vector<Rgb> got;
    for (int y = 0; y < scaled.Height(); ++y)
        for (int x = 0; x < scaled.Width(); ++x) {
            const std::uint8_t* p = scaled.Row(y) + 4 * x;
            got.push_back({p[0], p[1], p[2]});
            EXPECT_EQ(p[3], 255);
        }
    EXPECT_EQ(got, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FrameScalerTest, ::testing::ValuesIn(LayoutCases),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(FrameScalerRefusals, ABufferThatDoesNotHoldItsFrameIsRefused) {
    const std::vector<std::uint8_t> bytes(16, 0);
    const struct {
        const char* Name;
        PixelLayout Layout;
        std::size_t Length;
        long Stride;
        int ShownWidth;
    } cases[] = {
        {"short", PixelLayout::Bgrx, 15, 8, 2},
        {"strideBelowARow", PixelLayout::Bgrx, 16, 4, 2},
        {"yuvBottomRowFirst", PixelLayout::Nv12, 16, -2, 2},
        {"shownPastTheFrame", PixelLayout::Bgrx, 16, 8, 3},
        {"chromaMissing", PixelLayout::I420, 4, 2, 2},
    };
    for (const auto& c : cases) {
        FramePlanes planes;
        planes.Layout = c.Layout;
        planes.Bytes = bytes.data();
        planes.Length = c.Length;
        planes.Width = 2;
        planes.Height = 2;
        planes.Stride = c.Stride;
        planes.ShownWidth = c.ShownWidth;
        planes.ShownHeight = 2;
        RgbaFrame scaled;
        scaled.Resize(1, 1);
        EXPECT_FALSE(FrameScaler().Scale(planes, scaled)) << c.Name;
    }
}

// A play on a loaded machine may run late by this much without being wrong.
constexpr double Tolerance = 0.25;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class VideoPlay : public ::testing::Test {
protected:
    void SetUp() override {
        qelt_ = (fs::path(testing::WindowsPath(QELT_BINARY)).parent_path() / "qelt.com").string();
        clips_ = testing::WindowsPath(QELT_CLIPS);
        dir_ = fs::temp_directory_path() / ("qelt-video-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        SetEnvironmentVariableA("QELT_HID", "virtual");
        SetEnvironmentVariableA("QELT_VIRTUAL_TIMING", "bus");
    }
    void TearDown() override {
        SetEnvironmentVariableA("QELT_HID", nullptr);
        SetEnvironmentVariableA("QELT_VIRTUAL_TIMING", nullptr);
        SetEnvironmentVariableA("QELT_VIRTUAL_RECORD", nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string Clip(const std::string& name) const { return "\"" + (fs::path(clips_) / name).string() + "\""; }

    // qelt play of a clip, what the glass showed recorded into record/.
    testing::RunResult Play(const std::string& clip, const std::string& options) {
        fs::remove_all(dir_ / "record");
        SetEnvironmentVariableA("QELT_VIRTUAL_RECORD", (dir_ / "record").string().c_str());
        testing::RunResult run =
            testing::RunWaiting("\"" + qelt_ + "\" play " + Clip(clip) + " " + options, dir_, 120000);
        SetEnvironmentVariableA("QELT_VIRTUAL_RECORD", nullptr);
        return run;
    }

    std::string Converted(const std::string& picture, const std::string& options) {
        const testing::RunResult run = testing::RunWaiting(
            "\"" + qelt_ + "\" convert " + Clip(picture) + " --format png --zoom 4 " + options, dir_);
        EXPECT_EQ(run.ExitCode, 0u) << run.Err;
        return run.Out;
    }

    std::string Recorded(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", n);
        return ReadFile(dir_ / "record" / name);
    }

    std::vector<double> Times() const {
        std::vector<double> times;
        std::istringstream in(ReadFile(dir_ / "record" / "times.txt"));
        int frame = 0;
        double ms = 0;
        while (in >> frame >> ms) times.push_back(ms / 1000);
        return times;
    }

    std::string qelt_, clips_;
    fs::path dir_;
};

// Lossless clips hold their PNG frames' own pixels, so each recorded frame must be what convert makes
// of that PNG, under a dither that any error of a level or a row would move. One clip for each layout
// Media Foundation hands out under Wine: RGB32, RGB24, and I420 from an MP4.
TEST_F(VideoPlay, AClipsFramesAreWhatConvertMakesOfTheSameFramesAsPictures) {
    const struct {
        const char* Clip;
        const char* Frames;
    } cases[] = {{"shaded.mkv", "shaded"}, {"shaded.avi", "shaded"}, {"dots.mp4", "dots"}};
    const std::string preparation = "--dither floyd-steinberg --gamma 1.4";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Clip);
        const testing::RunResult played = Play(c.Clip, preparation);
        ASSERT_EQ(played.ExitCode, 0u) << played.Err;
        EXPECT_NE(played.Out.find("20 frames shown, 0 dropped"), std::string::npos) << played.Out;
        const std::vector<double> times = Times();
        ASSERT_EQ(times.size(), 20u);
        for (int n = 0; n < 20; ++n) {
            EXPECT_NEAR(times[std::size_t(n)], n / 10.0, Tolerance) << "frame " << n;
            const std::string picture = std::string(c.Frames) + "-" + std::to_string(100 + n) + ".png";
            EXPECT_EQ(Recorded(n), Converted(picture, preparation)) << "frame " << n;
        }
    }
}

// Under tone options the dots follow luminance alone, which the decoder's frames hold in their Y
// plane: each frame must come out as convert makes FFmpeg's grey decode of it. (Wine's reader does
// not say a clip's range, so the clip is in the studio range that video has unless it says.)
TEST_F(VideoPlay, AYuvClipsDotsAreWhatConvertMakesOfItsFramesAsGreyPictures) {
    const std::string preparation = "--dither floyd-steinberg --gamma 1.4";
    const testing::RunResult played = Play("shaded.mp4", preparation);
    ASSERT_EQ(played.ExitCode, 0u) << played.Err;
    ASSERT_EQ(Times().size(), 20u) << played.Out;
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(Recorded(n), Converted("grey-" + std::to_string(n) + ".png", preparation)) << "frame " << n;
}

// A clip whose first sample comes late counts from that sample, and a seek lands where asked.
TEST_F(VideoPlay, StartAndDurationPickAPart) {
    const struct {
        const char* Clip;
        const char* Frames;
    } cases[] = {{"shaded.mkv", "shaded"}, {"delayed.mp4", "dots"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Clip);
        const testing::RunResult played = Play(c.Clip, "--start 0.5 --duration 1 --threshold 50%");
        ASSERT_EQ(played.ExitCode, 0u) << played.Err;
        ASSERT_EQ(Times().size(), 10u) << played.Out;
        for (int n : {0, 9})
            EXPECT_EQ(Recorded(n),
                      Converted(std::string(c.Frames) + "-" + std::to_string(105 + n) + ".png", "--threshold 50%"))
                << "frame " << n << " of the play is the clip's frame at " << 0.5 + n / 10.0 << " s";
    }
}

TEST_F(VideoPlay, ALoopPlaysTheClipAgainFromItsFirstFrame) {
    const testing::RunResult played = Play("delayed.mp4", "--loop 2 --threshold 50%");
    ASSERT_EQ(played.ExitCode, 0u) << played.Err;
    const std::vector<double> times = Times();
    ASSERT_EQ(times.size(), 40u) << played.Out;
    EXPECT_NEAR(times[20], 2.0, Tolerance);
    EXPECT_EQ(Recorded(20), Converted("dots-100.png", "--threshold 50%"));
}

// Wine's reader ends the stream at the damage; the play goes on past it, as far as the clip decodes.
TEST_F(VideoPlay, ADamagedClipPlaysWhatDecodesAndSaysWhatDidNot) {
    const struct {
        const char* Clip;
        std::size_t Fewest, Most;
        const char* Says;
    } cases[] = {
        {"damaged.mkv", 11, 19, "qelt play: the frames from 0.90 s to "},
        {"damaged-end.mkv", 1, 1, "qelt play: the frames from 0.10 s to the end at 2.00 s "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Clip);
        const testing::RunResult played = Play(c.Clip, "");
        EXPECT_EQ(played.ExitCode, 0u) << played.Err;
        EXPECT_GE(Times().size(), c.Fewest);
        EXPECT_LE(Times().size(), c.Most);
        EXPECT_NE(played.Err.find(c.Says), std::string::npos) << played.Err;
        EXPECT_NE(played.Err.find(" of the video did not decode"), std::string::npos) << played.Err;
    }
}

// The play's own console gets the Ctrl+C, as when a user presses it in a Command Prompt; at 100 frames
// a second the 30-frame bus is never idle, so it comes while a frame is sent.
TEST_F(VideoPlay, CtrlCFinishesTheFrameBeingSentAndExitsWith130) {
    SetEnvironmentVariableA("QELT_VIRTUAL_RECORD", (dir_ / "record").string().c_str());
    SetEnvironmentVariableA("QELT_VIRTUAL_LOG", (dir_ / "reports.txt").string().c_str());
    testing::StartedProgram play("\"" + qelt_ + "\" play " + Clip("shaded.mkv") + " --fps 100 --loop forever", dir_,
                                 CREATE_NO_WINDOW);
    SetEnvironmentVariableA("QELT_VIRTUAL_RECORD", nullptr);
    SetEnvironmentVariableA("QELT_VIRTUAL_LOG", nullptr);
    ASSERT_TRUE(play.Started());
    for (int wait = 0; wait < 600 && Times().size() < 5; ++wait) Sleep(50);
    ASSERT_GE(Times().size(), 5u);
    ASSERT_TRUE(testing::PressCtrlC(play.Id()));
    const testing::RunResult played = play.Finish(30000);
    EXPECT_EQ(played.ExitCode, 130u) << played.Err;
    EXPECT_NE(played.Out.find(" frames shown, "), std::string::npos) << played.Out;

    std::vector<std::string> reports;
    std::istringstream in(ReadFile(dir_ / "reports.txt"));
    for (std::string line; in >> line;) reports.push_back(line);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.size() % 33, 0u) << "every frame whole: the command and its 32 blocks";
    EXPECT_EQ(reports[reports.size() - 33].substr(0, 6), "002A31") << "the last frame began with its command";
    EXPECT_EQ(Times().size(), reports.size() / 33);
}

// Wine loads none of qelt.com's DLL `name` while this holds; null lifts it.
bool Disable(const char* name) {
    HKEY key = nullptr;
    const char* path = "Software\\Wine\\AppDefaults\\qelt.com\\DllOverrides";
    if (name == nullptr) return RegDeleteKeyA(HKEY_CURRENT_USER, path) == ERROR_SUCCESS;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool set = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

TEST_F(VideoPlay, FilesThatCannotPlayAreRefusedInOneLineBeforeAFrameIsShown) {
    const struct {
        const char* Clip;
        const char* Disabled;  // a DLL Wine is told not to load: without mfplat, a Windows without Media Foundation
        const char* Says;
    } cases[] = {
        {"sound.wav", nullptr, "sound.wav: the file has no video stream"},
        {"cut.mkv", nullptr, "cut.mkv: "},
        {"noise.qelt", nullptr, "noise.qelt: neither a picture nor a video Qelt can read ("},
        {"huge.mkv", nullptr, "huge.mkv: the picture needs"},
        // Every frame from the second on damaged: Wine's reader does not open it.
        {"damaged-all.mkv", nullptr, "damaged-all.mkv: "},
        {"shaded.mkv", "mfplat",
         "this Windows has no Media Foundation, which Qelt plays videos with: install the "
         "Media Feature Pack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Clip);
        const bool overridden = c.Disabled != nullptr && Disable(c.Disabled);
        const testing::RunResult played = Play(c.Clip, "");
        if (overridden) Disable(nullptr);
        EXPECT_EQ(played.ExitCode, 1u) << played.Err;
        EXPECT_NE(played.Err.find(c.Says), std::string::npos) << played.Err;
        EXPECT_EQ(played.Err.find('\n'), played.Err.size() - 1) << played.Err;
        EXPECT_FALSE(fs::exists(dir_ / "record")) << "nothing shown";
    }
}

}  // namespace
}  // namespace qelt::play::mediafoundation
