// qelt play end to end through the virtual controller at the bus's pace: what the glass showed,
// when, and how the play ends.
#include "tests/cli/ProcessRun.h"
#include "tests/image/GifFile.h"
#include "tests/image/decode/webp/WebpWriter.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace qelt::testing {
namespace {

// A play on a loaded machine may run late by this much without being wrong; a player that queued
// frames, or paced each frame from the last send, would be seconds out.
constexpr double Tolerance = 0.25;

// A file that is missing or cannot be opened gives an empty string. Times() depends on this when a
// test asks for the recording before qelt has written it. Binary mode matters because PNG files
// are compared byte for byte.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A newline at the end adds no empty element: "a\n" gives one line and "" gives none. The tests
// that count reports or error lines rely on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Frame n: a bar at n % 10 and n's bits as squares along the bottom.
QImage Numbered(int n, int width = 128, int height = 64) {
    // The defaults are the size of the display. With another size the bar and squares keep their
    // size in pixels, and only the height of the bar and the place of the squares follow the
    // image.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < 10; ++x) image.setPixel((n % 10) * 12 + x, y, qRgb(0, 0, 0));
    // Nine bits tell 512 frames apart, enough for the 300 of the stream test. The squares are 12
    // pixels apart and 8 wide, so bit 8 ends at x = 103, inside the 128 dots.
    for (int bit = 0; bit < 9; ++bit)
        if ((n >> bit) & 1)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) image.setPixel(bit * 12 + x, height - 12 + y, qRgb(0, 0, 0));
    return image;
}

// The number a recorded display picture (4 pixels a dot) carries, as Numbered drew it.
int NumberShown(const QImage& picture) {
    // Each square is sampled near its middle, away from its edges. For bit 0 that is dot (4, 56),
    // which at 4 pixels a dot is read at pixel (17, 225). This works only for frames drawn at 128
    // x 64 and shown without being moved or inverted.
    int n = 0;
    for (int bit = 0; bit < 9; ++bit)
        if (qGray(picture.pixel(4 * (bit * 12 + 4) + 1, 4 * (64 - 12 + 4) + 1)) < 128) n |= 1 << bit;
    return n;
}

// Builds a binary PBM, where a set bit is black and the leftmost dot of a byte is its highest bit.
// Dot (10, 0) goes to byte 1 as 0x80 >> 2 = 0x20. The image must be at least 128 x 64, because
// those sizes are fixed here.
std::string PbmOf(const QImage& image) {
    std::string bits(16 * 64, '\0');
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (qGray(image.pixel(x, y)) < 128) bits[std::size_t(16 * y + x / 8)] |= char(0x80 >> (x % 8));
    return "P4\n128 64\n" + bits;
}

// One line of the recording's times.txt. Frame counts the pictures recorded, not the frames of the
// source, so after drops the two differ. The tests expect Ms to be near 0 for the first picture.
struct Recorded {
    int Frame;
    double Ms;
};

// Gives each test a folder of its own, which is also the working folder of the qelt it starts.
// Tests therefore name their files without a path, and read back what the virtual controller left
// in record/ and reports.txt.
class PlayEndToEnd : public ::testing::Test {
protected:
    PlayEndToEnd() {
        dir_ =
            std::filesystem::temp_directory_path() / ("qelt-play-e2e-" + std::to_string(std::random_device{}()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder is made with create_directories because the name of a parameterised test
        // contains a slash, which makes it a nested path.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~PlayEndToEnd() override { std::filesystem::remove_all(dir_); }

    // The virtual controller at bus timing, recording into record/ and logging its reports.
    void Prepare(QProcess& process) {
        // The system's environment is kept and only the variables of the virtual controller are
        // changed. QELT_VIRTUAL_DISPLAY is removed so that a value set in the developer's shell
        // cannot reach the test. All of this must be set before the process starts.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QELT_HID", "virtual");
        env.insert("QELT_VIRTUAL_TIMING", "bus");
        env.insert("QELT_VIRTUAL_RECORD", Path("record"));
        env.insert("QELT_VIRTUAL_LOG", Path("reports.txt"));
        env.remove("QELT_VIRTUAL_DISPLAY");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString(dir_.string()));
    }

    // Waits up to two minutes, as plays run in real time. A run that overstays gives code -1 and
    // empty output, so the tests check the code before they look further.
    Outcome Qelt(const QStringList& args, const std::string& input = {}) {
        QProcess process;
        Prepare(process);
        return RunProcess(process, QStringLiteral(QELT_BINARY), args, input, 120000);
    }

    // Returns an empty list while the file does not exist, so a test may call it again and again
    // during a play. Fields that cannot be read from a line stay 0.
    std::vector<Recorded> Times() const {
        std::vector<Recorded> times;
        for (const std::string& line : Lines(ReadFile(dir_ / "record" / "times.txt"))) {
            std::istringstream in(line);
            Recorded r{};
            in >> r.Frame >> r.Ms;
            times.push_back(r);
        }
        return times;
    }

    // The number is padded to six digits, so picture 12 is frame-000012.png. A picture that was
    // not recorded gives a null QImage.
    QImage RecordedFrame(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", n);
        return QImage(QString::fromStdString((dir_ / "record" / name).string()));
    }
    // The PNG file itself rather than its pixels, for comparing with what convert --format png
    // --zoom 4 prints. The two can be equal only if the size, the dots and the encoding all agree.
    std::string RecordedBytes(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", n);
        return ReadFile(dir_ / "record" / name);
    }

    QString Path(const char* name) const { return QString::fromStdString((dir_ / name).string()); }

    void WriteFile(const char* name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    std::filesystem::path dir_;
};

// Delays come in hundredths of a second, as GifFile takes them, and are turned into the
// milliseconds WebP uses, so 6 becomes 60. Both vectors must have the same length and at least one
// frame, because frames[0] gives the size.
std::string WebpOf(const std::vector<QImage>& frames, const std::vector<int>& delaysCs) {
    std::vector<std::vector<std::uint8_t>> rgba;
    std::vector<int> durations;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // RGBA8888 has four bytes a pixel, so its rows need no padding and the whole buffer can be
        // copied in one piece.
        const QImage image = frames[k].convertToFormat(QImage::Format_RGBA8888);
        rgba.emplace_back(image.constBits(), image.constBits() + image.sizeInBytes());
        durations.push_back(10 * delaysCs[k]);
    }
    return image::testing::WebpAnimationOf(frames[0].width(), frames[0].height(), rgba, durations, true);
}

// Checks timing and content separately. The recorded times are held against the running sum of the
// delays, and each recorded picture against a convert of that one frame with the same options.
TEST_F(PlayEndToEnd, AnAnimationPlaysInItsTimeAndEveryFrameIsWhatConvertMakesOfIt) {
    std::vector<QImage> frames;
    std::vector<int> delays;
    for (int n = 0; n < 60; ++n) {
        // The frames are 160 x 100, not the display's size, so that --fit contain has scaling to
        // do.
        frames.push_back(Numbered(n, 160, 100));
        // Uneven delays catch a player that uses one fixed rate. Frame 3 is due at 60 + 80 + 100 =
        // 240 ms, and the 60 frames last 4.8 s.
        delays.push_back(6 + n % 3 * 2);  // 60, 80 and 100 ms
    }
    const struct {
        const char* Name;
        std::string Bytes;
    } animations[] = {{"moving.gif", image::testing::GifFile(frames, delays)}, {"moving.webp", WebpOf(frames, delays)}};
    const QStringList preparation = {"--fit", "contain", "--inverse", "--flip", "h"};
    for (const auto& animation : animations) {
        SCOPED_TRACE(animation.Name);
        ASSERT_FALSE(animation.Bytes.empty());
        WriteFile(animation.Name, animation.Bytes);
        // Both animations record into the same folder, so the pictures of the first must go before
        // the second plays.
        std::filesystem::remove_all(dir_ / "record");
        const Outcome played = Qelt(QStringList{"play", animation.Name} + preparation);
        ASSERT_EQ(played.code, 0) << played.err;
        EXPECT_NE(played.out.find("60 frames shown, 0 dropped"), std::string::npos) << played.out;
        const std::vector<Recorded> times = Times();
        ASSERT_EQ(times.size(), 60u);
        // The sum starts at the first frame, so lateness that builds up from frame to frame shows
        // as a growing difference and soon passes the tolerance.
        double due = 0;
        for (int n = 0; n < 60; ++n) {
            EXPECT_EQ(times[std::size_t(n)].Frame, n);
            EXPECT_NEAR(times[std::size_t(n)].Ms / 1000, due, Tolerance) << "frame " << n;
            due += delays[std::size_t(n)] / 100.0;
        }
        for (int n = 0; n < 60; ++n) {
            const Outcome converted = Qelt(QStringList{"convert", animation.Name, "--frame", QString::number(n),
                                                       "--format", "png", "--zoom", "4"} +
                                           preparation);
            ASSERT_EQ(converted.code, 0) << converted.err;
            EXPECT_EQ(RecordedBytes(n), converted.out) << "frame " << n;
            // Neighbouring frames must differ. Without this the comparison would also hold if play
            // and convert both showed the same frame every time.
            if (n > 0) {
                EXPECT_NE(RecordedBytes(n), RecordedBytes(n - 1)) << "frame " << n << " moved on";
            }
        }
    }
}

// Sends 300 numbered frames meant to last 3 s, more than the bus can carry. The number drawn in
// each recorded picture tells which frames got through.
TEST_F(PlayEndToEnd, AStreamFasterThanTheBusDropsFramesAndKeepsToTheClock) {
    std::string stream;
    for (int n = 0; n < 300; ++n) stream += PbmOf(Numbered(n));
    const Outcome played = Qelt({"play", "-", "--fps", "100"}, stream);
    ASSERT_EQ(played.code, 0) << played.err;
    const std::vector<Recorded> times = Times();
    // The bus takes 33 reports a frame, at most 30 frames a second.
    ASSERT_GT(times.size(), 20u);
    // 3 s at 30 frames a second make about 90 pictures, and the bound leaves room for a late end.
    // Well above it, the simulated bus would not be holding the player back.
    EXPECT_LT(times.size(), 110u);
    // Shown and dropped must add up to the 300 frames sent, and the number shown must be the
    // number recorded.
    EXPECT_NE(played.out.find(std::to_string(times.size()) + " frames shown, " + std::to_string(300 - times.size()) +
                              " dropped"),
              std::string::npos)
        << played.out;
    const int first = NumberShown(RecordedFrame(0));
    EXPECT_EQ(first, 0);
    // Starting at -1 lets frame 0 pass the strict comparison, which then refuses a frame shown
    // twice as well as one out of order.
    int last = -1;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const int n = NumberShown(RecordedFrame(int(k)));
        EXPECT_GT(n, last) << "frames in order";
        last = n;
        // Shown when it was due: a queue would fall further behind with every frame.
        EXPECT_NEAR(times[k].Ms / 1000, n / 100.0, Tolerance) << "recorded frame " << k << " is stream frame " << n;
    }
    // The play must reach the end of the stream. At about 30 pictures a second one picture spans
    // some 3.3 stream frames, so a last one from 291 on allows for a few missed turns.
    EXPECT_GT(last, 300 - 10);
}

// Starts the process itself instead of calling Qelt(), because it has to send a signal while the
// play is running.
TEST_F(PlayEndToEnd, CtrlCFinishesTheFrameBeingSentAndExitsWith130) {
    std::vector<QImage> frames;
    for (int n = 0; n < 4; ++n) frames.push_back(Numbered(n));
    WriteFile("loop.gif", image::testing::GifFile(frames, {1, 1, 1, 1}));
    QProcess process;
    Prepare(process);
    // At 1000 frames a second the bus is never idle: the interrupt comes while a frame is sent.
    process.start(QStringLiteral(QELT_BINARY), {"play", "loop.gif", "--fps", "1000", "--loop", "forever"});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Polls the recording for up to 600 x 50 ms = 30 s. Waiting for five pictures makes sure that
    // the play is well under way when the signal arrives.
    for (int wait = 0; wait < 600 && Times().size() < 5; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(Times().size(), 5u);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    // A process killed by SIGINT would count as a crash here. A normal exit shows that qelt
    // handled the signal and chose its code, 130, which is 128 + 2 by the shell's custom.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    const std::string out = process.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find(" frames shown, "), std::string::npos) << out;

    const std::vector<std::string> reports = Lines(ReadFile(dir_ / "reports.txt"));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.size() % 33, 0u) << "every frame whole: the command and its 32 blocks";
    EXPECT_EQ(reports[reports.size() - 33].substr(0, 6), "002A31") << "the last frame began with its command";
    // One picture for every 33 reports, so no picture was recorded without its full set of
    // reports.
    EXPECT_EQ(Times().size(), reports.size() / 33);
}

// The first picture is named again at the end, so the list has to be played as given, repeats
// included. The tolerance of 0.25 s is less than the 0.4 s between pictures, so one shown a whole
// step early or late fails.
TEST_F(PlayEndToEnd, PicturesPlayAsASlideShowAtTheDelayGiven) {
    Numbered(1).save(Path("a.png"));
    Numbered(2).save(Path("b.png"));
    const Outcome played = Qelt({"play", "a.png", "b.png", "a.png", "--delay", "400"});
    ASSERT_EQ(played.code, 0) << played.err;
    const std::vector<Recorded> times = Times();
    ASSERT_EQ(times.size(), 3u);
    const int expected[] = {1, 2, 1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(NumberShown(RecordedFrame(k)), expected[k]);
        EXPECT_NEAR(times[std::size_t(k)].Ms / 1000, 0.4 * k, Tolerance);
    }
}

TEST_F(PlayEndToEnd, RawPageImagesFromStandardInputShowAsTheyAre) {
    std::string stream;
    std::string pages[2];
    for (int p = 0; p < 2; ++p) {
        // 13 is odd, so the bytes run through all 256 values before they repeat. The offset of 101
        // makes the second page differ from the first.
        for (int i = 0; i < 1024; ++i) pages[p] += static_cast<char>(i * 13 + p * 101);
        stream += pages[p];
    }
    const Outcome played = Qelt({"play", "-", "--input", "raw", "--fps", "20", "--inverse"}, stream);
    ASSERT_EQ(played.code, 0) << played.err;
    const std::vector<std::string> reports = Lines(ReadFile(dir_ / "reports.txt"));
    // Two pages of 33 reports, each a command and 32 blocks.
    ASSERT_EQ(reports.size(), 66u);
    for (int p = 0; p < 2; ++p) {
        std::string inverted;
        // Skips the command of page p, then takes 64 hex digits from each block after its first
        // two. That is 32 bytes a block, and 32 blocks give the page's 1024 bytes.
        for (int b = 0; b < 32; ++b) inverted += reports[std::size_t(33 * p + 1 + b)].substr(2, 64);
        std::string expected;
        static constexpr char Digits[] = "0123456789ABCDEF";
        for (const char c : pages[p]) {
            // ~ works on an int, so the result is cut back to one byte before its halves index
            // Digits. Byte 1 of page 0 is 0x0D, and --inverse makes it 0xF2, written "F2".
            const auto byte = static_cast<unsigned char>(~static_cast<unsigned char>(c));
            expected += Digits[byte >> 4];
            expected += Digits[byte & 15];
        }
        EXPECT_EQ(inverted, expected) << "page " << p;
    }
}

// Frame n of a clip: grey levels across, a bar moving, so that a dither has something to decide.
QImage Shaded(int n) {
    QImage image(128, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            // The level moves by 7 a frame and wraps at 256, so each frame has other greys as well
            // as another place for its bar. The three channels differ, so a colour error can reach
            // the dither.
            const int level = (x * 2 + y + n * 7) % 256;
            image.setPixel(x, y, qRgb(level, (level + 60) % 256, 255 - level));
        }
    // The bar moves 6 pixels a frame and fits the 128 pixels up to n = 20, where it ends at x =
    // 125. A longer clip would need a smaller step.
    for (int y = 8; y < 56; ++y)
        for (int x = 0; x < 6; ++x) image.setPixel(n * 6 + x, y, qRgb(0, 0, 0));
    return image;
}

// Adds clips made with ffmpeg to the fixture. The tests draw numbered PNGs first, encode them, and
// then compare the play with the PNGs or with frames taken out of the clip.
class VideoPlay : public PlayEndToEnd {
protected:
    // Runs Debian's ffmpeg on the PNG frames of dir_ into `name`; true when it made the file.
    bool Ffmpeg(const QStringList& args) {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(dir_.string()));
        // -y lets a later call replace a file of the same name, which the test with two pixel
        // layouts needs.
        const Outcome made = RunProcess(process, "ffmpeg", QStringList{"-loglevel", "error", "-y"} + args, {}, 120000);
        // The expectation records ffmpeg's own words, and the returned value lets the caller stop
        // with ASSERT_TRUE.
        EXPECT_EQ(made.code, 0) << "ffmpeg (scripts/packages.sh installs it): " << made.err;
        return made.code == 0;
    }
    void MakeFrames(int count) {
        // Numbering from 100 keeps the numbers at three digits and matches the -start_number 100
        // that the tests give ffmpeg. 20 frames are shaded-100.png to shaded-119.png.
        for (int n = 0; n < count; ++n) Shaded(n).save(Path(("shaded-" + std::to_string(100 + n) + ".png").c_str()));
    }
};

// A lossless clip holds the PNG frames' own colours, so its frames must come out dot for dot as
// convert makes the PNGs, under a dither that any colour error would move.
TEST_F(VideoPlay, AClipsFramesAreWhatConvertMakesOfTheSameFramesAsPictures) {
    MakeFrames(20);
    ASSERT_TRUE(Ffmpeg({"-framerate", "10", "-start_number", "100", "-i", "shaded-%d.png", "-c:v", "ffv1", "-pix_fmt",
                        "bgr0", "clip.mkv"}));
    const QStringList preparation = {"--dither", "floyd-steinberg", "--gamma", "1.4"};
    const Outcome played = Qelt(QStringList{"play", "clip.mkv"} + preparation);
    ASSERT_EQ(played.code, 0) << played.err;
    EXPECT_NE(played.out.find("20 frames shown, 0 dropped"), std::string::npos) << played.out;
    const std::vector<Recorded> times = Times();
    ASSERT_EQ(times.size(), 20u);
    for (int n = 0; n < 20; ++n) {
        // At 10 frames a second, frame 7 is due at 0.7 s.
        EXPECT_NEAR(times[std::size_t(n)].Ms / 1000, n / 10.0, Tolerance) << "frame " << n;
        const Outcome converted =
            Qelt(QStringList{"convert", QString::fromStdString("shaded-" + std::to_string(100 + n) + ".png"),
                             "--format", "png", "--zoom", "4"} +
                 preparation);
        ASSERT_EQ(converted.code, 0) << converted.err;
        EXPECT_EQ(RecordedBytes(n), converted.out) << "frame " << n;
    }
}

// Under tone options the dots follow luminance alone, which a YUV clip holds in its luma plane:
// its frames must come out as convert makes the same frames as grey pictures, in either range.
TEST_F(VideoPlay, AYuvClipsDotsAreWhatConvertMakesOfItsFramesAsGreyPictures) {
    MakeFrames(20);
    const QStringList preparation = {"--dither", "floyd-steinberg", "--gamma", "1.4"};
    // yuv420p holds luma in the limited range and yuvj420p in the full one. Reading one as the
    // other would shift the greys and so move the dots.
    for (const char* layout : {"yuv420p", "yuvj420p"}) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(Ffmpeg({"-framerate", "10", "-start_number", "100", "-i", "shaded-%d.png", "-c:v", "libx264",
                            "-pix_fmt", layout, "clip.mp4"}));
        // H.264 as used here loses detail, so the original PNGs are no reference. The grey
        // pictures are taken from the clip itself and carry the luma the player also has to work
        // from.
        ASSERT_TRUE(Ffmpeg({"-i", "clip.mp4", "-pix_fmt", "gray", "-start_number", "0", "grey-%d.png"}));
        std::filesystem::remove_all(dir_ / "record");
        const Outcome played = Qelt(QStringList{"play", "clip.mp4"} + preparation);
        ASSERT_EQ(played.code, 0) << played.err;
        ASSERT_EQ(Times().size(), 20u) << played.out;
        for (int n = 0; n < 20; ++n) {
            const Outcome converted =
                Qelt(QStringList{"convert", QString::fromStdString("grey-" + std::to_string(n) + ".png"), "--format",
                                 "png", "--zoom", "4"} +
                     preparation);
            ASSERT_EQ(converted.code, 0) << converted.err;
            EXPECT_EQ(RecordedBytes(n), converted.out) << "frame " << n;
        }
    }
}

// At 10 frames a second, 0.5 s is frame 5, which is shaded-105.png, and 1 s from there is the 10
// frames 5 to 14.
TEST_F(VideoPlay, StartAndDurationPickAPart) {
    MakeFrames(20);
    ASSERT_TRUE(Ffmpeg({"-framerate", "10", "-start_number", "100", "-i", "shaded-%d.png", "-c:v", "ffv1", "-pix_fmt",
                        "bgr0", "clip.mkv"}));
    const Outcome played = Qelt({"play", "clip.mkv", "--start", "0.5", "--duration", "1", "--threshold", "50%"});
    ASSERT_EQ(played.code, 0) << played.err;
    ASSERT_EQ(Times().size(), 10u) << played.out;
    const Outcome fifth = Qelt({"convert", "shaded-105.png", "--threshold", "50%", "--format", "png", "--zoom", "4"});
    EXPECT_EQ(RecordedBytes(0), fifth.out) << "the play begins with the frame at 0.5 s";
}

TEST_F(VideoPlay, ADamagedClipPlaysWhatDecodesAndSaysWhatDidNot) {
    MakeFrames(20);
    // -slicecrc 1 stores a checksum with each slice, so the decoder can tell that a slice is
    // damaged instead of returning wrong pixels unnoticed.
    ASSERT_TRUE(Ffmpeg({"-framerate", "10", "-start_number", "100", "-i", "shaded-%d.png", "-c:v", "ffv1", "-slicecrc",
                        "1", "-pix_fmt", "bgr0", "clip.mkv"}));
    std::string bytes = ReadFile(dir_ / "clip.mkv");
    // The bytes are overwritten and not cut out, so the rest of the file keeps its place. Damage
    // in the middle leaves the start of the file intact, along with most of the frames.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 300; ++i) bytes[i] = '\x55';
    WriteFile("damaged.mkv", bytes);
    const Outcome played = Qelt({"play", "damaged.mkv"});
    // Damage is not a failure of the play: the code stays 0, some of the 20 frames are missing,
    // and standard error says so.
    EXPECT_EQ(played.code, 0) << played.err;
    EXPECT_GT(Times().size(), 10u);
    EXPECT_LT(Times().size(), 20u);
    EXPECT_NE(played.err.find("of the video did not decode"), std::string::npos) << played.err;
}

TEST_F(VideoPlay, FilesThatCannotPlayAreRefusedBeforeAFrameIsShown) {
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=duration=0.5", "sound.wav"}));
    // 8K: its decoder's frames alone would pass the memory budget of pictures.
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=size=7680x4320:duration=0.04", "-c:v", "ffv1", "huge.mkv"}));
    WriteFile("noise.qelt", std::string(4000, '\x07'));
    const struct {
        const char* File;
        const char* Says;
    } cases[] = {{"sound.wav", "sound.wav: the file has no video stream"},
                 {"noise.qelt", "noise.qelt: neither a picture nor a video Qelt can read"},
                 {"huge.mkv", "huge.mkv: the picture needs"}};
    for (const auto& c : cases) {
        const Outcome played = Qelt({"play", c.File});
        EXPECT_EQ(played.code, 1) << c.File;
        EXPECT_NE(played.err.find(c.Says), std::string::npos) << played.err;
        // The cases share one folder and nothing clears it between them, so a recording made by
        // one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "record")) << c.File << ": nothing shown";
    }
}

// One row of the refusal table. Name becomes part of the test's name, so it must be unique and
// hold letters and digits only. Code is 2 for a wrong command line and 1 for input that cannot be
// played, and Says need only appear somewhere in the error.
struct BadPlay {
    const char* Name;
    QStringList Args;
    std::string Input;
    int Code;
    const char* Says;
};

class PlayRefusals : public PlayEndToEnd, public ::testing::WithParamInterface<BadPlay> {};

TEST_P(PlayRefusals, SayWhatIsWrongInOneLine) {
    const BadPlay& bad = GetParam();
    // The picture is there for every case, so a row that names still.png fails for the reason it
    // lists and not for want of the file.
    Numbered(0).save(Path("still.png"));
    const Outcome played = Qelt(bad.Args, bad.Input);
    EXPECT_EQ(played.code, bad.Code) << played.err;
    EXPECT_NE(played.err.find(bad.Says), std::string::npos) << played.err;
    EXPECT_EQ(Lines(played.err).size(), 1u) << played.err;
}

// The PBM row carries a full 64 x 64 / 8 = 512 bytes of data, so its size is the only thing wrong
// with it. The function at the end turns Name into the suffix gtest shows for the case.
INSTANTIATE_TEST_SUITE_P(
    Play, PlayRefusals,
    ::testing::Values(
        BadPlay{"fpsZero", {"play", "still.png", "--fps", "0"}, "", 2, "--fps takes frames a second above 0"},
        BadPlay{"negativeDelay", {"play", "still.png", "--delay", "-5"}, "", 2, "--delay takes milliseconds above 0"},
        BadPlay{"rawWithoutFps", {"play", "-", "--input", "raw"}, "", 2, "--input raw needs --fps N"},
        BadPlay{"inputForAFile", {"play", "still.png", "--input", "raw"}, "", 2, "--input is for standard input"},
        BadPlay{"loopZero", {"play", "still.png", "--loop", "0"}, "", 2, "--loop takes a whole number"},
        BadPlay{"badTime", {"play", "still.png", "--start", "1:2:3:4"}, "", 2, "--start takes a time"},
        BadPlay{"frameIsNoPlayOption", {"play", "still.png", "--frame", "1"}, "", 2, "unknown option '--frame'"},
        BadPlay{"nothing", {"play"}, "", 2, "nothing to play"},
        BadPlay{"streamNotAlone", {"play", "-", "still.png"}, "", 2, "plays alone"},
        BadPlay{"pbmOfAnotherSize",
                {"play", "-"},
                "P4\n64 64\n" + std::string(512, '\0'),
                1,
                "frame 0 of the stream is 64 x 64, not 128 x 64"},
        BadPlay{"missingPicture", {"play", "still.png", "gone.png"}, "", 1, "the picture gone.png cannot be loaded"}),
    [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace qelt::testing
