/*
 * Feeds 33-byte reports to a simulated controller and checks its display, its EEPROM, the files it
 * writes and the pace at which its bus takes reports. The decoding tests call Receive directly: an
 * image command opens a transfer, the next 32 reports are its blocks, and the image takes effect
 * with the last one, so the order of calls matters. Other tests press the command buttons, whose
 * reports travel through DeviceLink and the virtual platform to the same kind of controller. The
 * file tests share a temporary-folder fixture; the bus tests run on the steady clock or on one
 * they steer.
 */
#include "tests/commands/CommandsFixture.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace qelt::testing {
namespace {

using platform::VirtualController;
using Kind = VirtualController::CommandKind;

// The bytes are i * 13 + seed modulo 256: for seed 1 they begin 1, 14, 27, and byte 20 is 261 -
// 256 = 5. The seeds used here give images that differ at each position, so a byte left over from
// another image shows up.
Bytes Image(int seed) {
    Bytes image(1024);
    for (int i = 0; i < 1024; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return image;
}

// A command and the 32 blocks of `image`, as 33-byte reports.
void SendImage(VirtualController& controller, Bytes command, const Bytes& image) {
    controller.Receive(Wire(std::move(command)));
    // 32 blocks of 32 bytes make the 1024 of an image; with the command that is 33 reports.
    for (int b = 0; b < 32; ++b) controller.Receive(Wire(Bytes(image.begin() + 32 * b, image.begin() + 32 * b + 32)));
}

TEST(VirtualControllerDecoding, LcdImageShowsOnlyOnceAllBlocksArrived) {
    VirtualController controller;
    const Bytes image = Image(1);
    controller.Receive(Wire({0x2A, 0x31}));
    // One block short on purpose: with 31 of 32 received, the display must still hold its initial
    // zeros.
    for (int b = 0; b < 31; ++b) controller.Receive(Wire(Bytes(image.begin() + 32 * b, image.begin() + 32 * b + 32)));
    EXPECT_EQ(controller.BlocksPending(), 1);
    EXPECT_EQ(Bytes(controller.Display().begin(), controller.Display().end()), Bytes(1024, 0));

    controller.Receive(Wire(Bytes(image.end() - 32, image.end())));
    EXPECT_EQ(controller.BlocksPending(), 0);
    EXPECT_EQ(Bytes(controller.Display().begin(), controller.Display().end()), image);
    EXPECT_EQ(controller.LastCommand().Kind, Kind::Lcd);
    EXPECT_EQ(controller.Eeprom(), Bytes(65536, 0));
    EXPECT_EQ(controller.ReportsReceived().size(), 33u);
}

TEST(VirtualControllerDecoding, EpromStoresAtSlotByteTimes256AndWrapsAtTheEnd) {
    VirtualController controller;
    const Bytes first = Image(2), last = Image(3);
    SendImage(controller, {0x2A, 0x32, 0, 4}, first);
    // Slot byte 255 starts at 65280, where 256 bytes are left before 65536; the other 768 of the
    // image go to address 0 and up. Slot byte 4 starts at 1024, clear of both parts.
    SendImage(controller, {0x2A, 0x32, 0, 255}, last);

    Bytes expected(65536, 0);
    std::copy(first.begin(), first.end(), expected.begin() + 1024);
    std::copy(last.begin(), last.begin() + 256, expected.begin() + 65280);
    std::copy(last.begin() + 256, last.end(), expected.begin());
    EXPECT_EQ(controller.Eeprom(), expected);
    EXPECT_EQ(Bytes(controller.Display().begin(), controller.Display().end()), Bytes(1024, 0));
    EXPECT_EQ(controller.LastCommand().Kind, Kind::Eprom);
}

TEST(VirtualControllerDecoding, ShowEpromIsRecordedAndLeavesTheDisplay) {
    VirtualController controller;
    const Bytes image = Image(4);
    SendImage(controller, {0x2A, 0x31}, image);
    // No blocks follow this command, so BlocksPending must stay 0; a controller that waited for 32
    // would swallow the next commands as image data.
    controller.Receive(Wire({0x2A, 0x33}));
    EXPECT_EQ(controller.LastCommand().Kind, Kind::ShowEprom);
    EXPECT_EQ(controller.BlocksPending(), 0);
    EXPECT_EQ(Bytes(controller.Display().begin(), controller.Display().end()), image);
}

TEST(VirtualControllerDecoding, BlocksThatLookLikeCommandsAreStillBlocks) {
    VirtualController controller;
    Bytes image = Image(5);
    const Bytes lookalikes[] = {{0x2A, 0x31}, {0x2A, 0x32, 0, 9}, {0x2A, 0x33}};
    // The lookalikes overwrite the start of blocks 0, 10 and 20. While blocks are pending a report
    // is data whatever it begins with; taking block 10 for an EEPROM command would show in
    // LastCommand() and leave the display without its image.
    for (int i = 0; i < 3; ++i) std::copy(lookalikes[i].begin(), lookalikes[i].end(), image.begin() + 32 * (i * 10));
    SendImage(controller, {0x2A, 0x31}, image);
    EXPECT_EQ(Bytes(controller.Display().begin(), controller.Display().end()), image);
    EXPECT_EQ(controller.Eeprom(), Bytes(65536, 0));
    EXPECT_EQ(controller.BlocksPending(), 0);
    EXPECT_EQ(controller.LastCommand().Kind, Kind::Lcd);
}

TEST(VirtualControllerDecoding, OtherReportsWhileIdleAreRecordedAndIgnored) {
    VirtualController controller;
    // An unknown second byte, a wrong first byte, a report of zeros and one of a single byte. The
    // last has no payload at all, so decoding has to check the length before it looks at the
    // command bytes.
    const Bytes strays[] = {Wire({0x2A, 0x34, 1, 2, 3, 4}), Wire({0x2B, 0x31}), Wire({}), Bytes{0}};
    for (const Bytes& stray : strays) {
        controller.Receive(stray);
        EXPECT_EQ(controller.LastCommand().Kind, Kind::Unknown);
        EXPECT_EQ(controller.BlocksPending(), 0);
    }
    // The last stray was the one-byte report: command bytes it does not have read as zero.
    EXPECT_EQ(controller.LastCommand().Bytes, (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(controller.ReportsReceived().size(), 4u);

    // The next command is still understood, and bytes beyond payload byte 31 are no image bytes.
    const Bytes image = Image(6);
    controller.Receive(Wire({0x2A, 0x31}));
    for (int b = 0; b < 32; ++b) {
        Bytes report = Wire(Bytes(image.begin() + 32 * b, image.begin() + 32 * b + 32));
        report.insert(report.end(), {0xAA, 0xBB});
        controller.Receive(report);
    }
    EXPECT_EQ(Bytes(controller.Display().begin(), controller.Display().end()), image);
}

using VirtualThroughTheLink = CommandsFixture<platform::VirtualControllerPlatform>;

TEST_F(VirtualThroughTheLink, ButtonsReachTheDisplayAndTheEeprom) {
    buttons.Lcd();
    slotField.text = " 2";
    slotField.index = 2;
    buttons.Eprom();
    buttons.ShowEprom();

    const Bytes image = BufferBytes(buffer, 1, 1024);
    const VirtualController& controller = hid.Controller();
    EXPECT_EQ(Bytes(controller.Display().begin(), controller.Display().end()), image);
    // Slot 2 begins at 2 * 1024 = 2048, which takes slot byte 8 in the command, since the
    // controller multiplies that byte by 256.
    EXPECT_EQ(Bytes(controller.Eeprom().begin() + 2048, controller.Eeprom().begin() + 3072), image);
    EXPECT_EQ(controller.LastCommand().Kind, Kind::ShowEprom);
    // 33 reports for Lcd, 33 for Eprom and 1 for ShowEprom.
    EXPECT_EQ(controller.ReportsReceived().size(), 67u);
    const std::vector<std::string> lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    /dev/qelt-virtual"), lines.end());
}

// Gives each test a folder named after the random seed and the test, so tests of this fixture do
// not see each other's files, and removes it afterwards.
class TempDir : public ::testing::Test {
protected:
    TempDir() {
        dir_ = std::filesystem::temp_directory_path() /
               ("qelt-virtual-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left the same folder behind; its files would spoil
        // the checks on what exists.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() override { std::filesystem::remove_all(dir_); }

    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
};

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

using VirtualFiles = TempDir;

TEST_F(VirtualFiles, ReportLogAppendsEveryReportAsAnUpperCaseHexLine) {
    const auto logPath = dir_ / "reports.txt";
    { std::ofstream(logPath) << "earlier\n"; }
    platform::VirtualControllerPlatform hid({logPath.string(), "", ""});
    device::DiagnosticLog log;
    device::DeviceLink link(hid, log);
    TestSlot slotField;
    image::DisplayBuffer buffer{};
    for (int n = 1; n <= 1024; ++n) buffer[n] = Pattern(n);
    commands::ControllerCommands buttons(link, buffer, slotField);
    buttons.ShowEprom();
    buttons.Lcd();

    std::string expected = "earlier\n" + Hex(Wire({0x2A, 0x33})) + "\n";
    expected += Hex(Wire({0x2A, 0x31})) + "\n";
    for (int b = 0; b < 32; ++b) expected += Hex(Wire(BufferBytes(buffer, 1 + 32 * b, 32))) + "\n";
    // The log is read while hid is still alive, so the lines must have reached the file by the
    // time the buttons return.
    EXPECT_EQ(ReadText(logPath), expected);
    // Skips the eight characters of the earlier line and pins the start of the first report in
    // plain digits: report ID 00, then 2A 33, then padding. The expected text comes from Wire and
    // Hex, so this check keeps those helpers honest.
    EXPECT_EQ(expected.substr(8, 8), "002A3300");
}

TEST_F(VirtualFiles, DisplayPictureShowsTheLitDotsDarkOnLightAsTheGlassDoes) {
    const auto png = dir_ / "lcd.png";
    std::ofstream(dir_ / "lcd.png.part") << "the user's own";  // a name a fixed temporary would take
    platform::ControllerFiles files({"", png.string(), ""});
    VirtualController controller(&files);
    const Bytes eprom = Image(7);
    SendImage(controller, {0x2A, 0x32, 0, 0}, eprom);
    EXPECT_FALSE(std::filesystem::exists(png)) << "only LCD images are shown";

    for (int seed : {8, 9}) {  // the second image replaces the first
        const Bytes image = Image(seed);
        SendImage(controller, {0x2A, 0x31}, image);
        QImage picture(QString::fromStdString(png.string()));
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(picture.size(), QSize(512, 256));
        int mismatches = 0;
        // The 1024 bytes are 8 rows of 128 columns, each byte 8 dots downwards with bit 0 on top.
        // Pixel (5, 37) is dot column 1, dot row 9: byte 128 * 1 + 1 = 129, bit 9 % 8 = 1. Neither
        // 5 % 4 nor 37 % 4 is 3, so the pixel lies inside the dot and is black if that bit is set.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x) {
                // 4 x 4 pixels a dot, the last column and row of each the ground between dots.
                const bool lit = (image[128 * (y / 32) + x / 4] >> (y / 4 % 8)) & 1;
                const bool gap = x % 4 == 3 || y % 4 == 3;
                // Counted instead of expected one by one, so a wrong picture gives one failure and
                // not up to 131072.
                mismatches += picture.pixel(x, y) != (lit && !gap ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        EXPECT_EQ(mismatches, 0) << "image " << seed;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"lcd.png", "lcd.png.part"})) << "no temporary file left behind";
    EXPECT_EQ(ReadText(dir_ / "lcd.png.part"), "the user's own");
}

TEST_F(VirtualFiles, UnwritableFilesNeitherStopTheControllerNorSpeakOnStdout) {
    const auto missing = dir_ / "no such folder";
    platform::ControllerFiles files({(missing / "reports.txt").string(), (missing / "lcd.png").string(), ""});
    VirtualController controller(&files);
    const Bytes image = Image(10);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Two images are sent so that a message repeated for each report or each picture would exceed
    // the limit of two lines.
    SendImage(controller, {0x2A, 0x31}, image);
    SendImage(controller, {0x2A, 0x31}, image);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 2) << "at most one line for each file";
    EXPECT_NE(err.find("lcd.png: No such file or directory\n"), std::string::npos) << err;
    EXPECT_EQ(Bytes(controller.Display().begin(), controller.Display().end()), image);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(VirtualFiles, RecordingKeepsEveryLcdImageWithItsTime) {
    const auto folder = dir_ / "record";
    platform::ControllerFiles files({"", "", folder.string()});
    VirtualController controller(&files);
    const Bytes images[] = {Image(11), Image(12), Image(13)};
    SendImage(controller, {0x2A, 0x31}, images[0]);
    // It must take no frame number either: images[1] is expected as frame 1 below.
    SendImage(controller, {0x2A, 0x32, 0, 1}, Image(14));  // an EEPROM image is not shown
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SendImage(controller, {0x2A, 0x31}, images[1]);
    SendImage(controller, {0x2A, 0x31}, images[2]);

    std::istringstream times(ReadText(folder / "times.txt"));
    double previous = -1;
    for (int n = 0; n < 3; ++n) {
        std::string number;
        double ms = -1;
        ASSERT_TRUE(times >> number >> ms);
        EXPECT_EQ(number, "00000" + std::to_string(n));
        EXPECT_GE(ms, n == 0 ? 0 : previous);
        if (n == 0) {
            // Times count from the first recorded image, so that one stands at 0 however long the
            // setup took.
            EXPECT_EQ(ms, 0);
        }
        if (n == 1) {
            EXPECT_GE(ms, 20) << "the wait before the second image";
        }
        previous = ms;
        std::string error;
        const std::string png =
            platform::DisplayPng(std::span<const std::uint8_t, 1024>(images[n].data(), 1024), error);
        // Compares the file byte for byte with a fresh encoding, which relies on DisplayPng giving
        // the same bytes for the same image.
        EXPECT_EQ(ReadText(folder / ("frame-00000" + std::to_string(n) + ".png")), png) << "frame " << n;
    }
    std::string more;
    EXPECT_FALSE(times >> more);
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-000003.png"));
}

// The bus takes a report a millisecond at most: 33 reports never go out in less than 32 ms, and
// the reports arrive as written.
TEST(VirtualBus, ReportsGoOutNoFasterThanOneAMillisecond) {
    platform::VirtualControllerPlatform hid({}, &platform::SteadyBusClock());
    device::DiagnosticLog log;
    device::DeviceLink link(hid, log);
    TestSlot slotField;
    image::DisplayBuffer buffer{};
    for (int n = 1; n <= 1024; ++n) buffer[n] = Pattern(n);
    commands::ControllerCommands buttons(link, buffer, slotField);
    buttons.Lcd();  // the search and a first frame
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 3; ++frame) buttons.Lcd();
    const auto took = std::chrono::steady_clock::now() - start;
    // Three frames are 99 reports with 98 gaps between them, so 98 ms is the least possible even
    // if the first report goes out at once.
    EXPECT_GE(took, std::chrono::milliseconds(3 * 33 - 1));
    EXPECT_EQ(hid.Controller().ReportsReceived().size(), 4u * 33u);
    EXPECT_EQ(Bytes(hid.Controller().Display().begin(), hid.Controller().Display().end()),
              BufferBytes(buffer, 1, 1024));
}

// A bus clock that moves only when the writer sleeps, and wakes it as late as the case says.
class SteeredBus final : public platform::BusClock {
public:
    SteeredBus(std::chrono::microseconds start, std::vector<int> lateUs) : now_(start), late_(std::move(lateUs)) {}
    TimePoint Now() override { return now_; }
    // Logs the time the endpoint asked for, then moves the clock there plus the lateness of this
    // wake. max keeps the clock from running backwards when that time has already passed; wakes
    // beyond the end of the list are on time.
    void SleepUntil(TimePoint time) override {
        taken.push_back(std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count());
        const std::size_t wake = taken.size() - 1;
        now_ = std::max(now_, time) + std::chrono::microseconds(wake < late_.size() ? late_[wake] : 0);
    }
    std::vector<std::int64_t> taken;  // microseconds on the bus's clock at which each report was taken

private:
    TimePoint now_;
    std::vector<int> late_;
};

struct BusCase {
    const char* Name;
    int StartUs;                // the first write, on the bus's clock
    std::vector<int> LateUs;    // how late the writer wakes after each report
    // In the third case the writer starts at 300 us, has reports taken at 1000 and 2000, and then
    // wakes 2400 us late, at 4400. Frames 3 and 4 are gone, the next report is taken at 5000 and
    // the others follow at 6000 and 7000, which gives 1, 2, 5, 6, 7.
    std::vector<int> FramesMs;  // the frame each report is taken in
};

// The endpoint is served once a frame on the bus's own clock: a writer that wakes late loses the
// frames it missed, never shifts the frames of the reports after.
TEST(VirtualBus, ReportsAreTakenInTheBusFramesTheirWritesReach) {
    // clang-format off
    const BusCase cases[] = {
        {"a prompt writer gets a frame a report", 300, {20, 20, 20, 20, 20}, {1, 2, 3, 4, 5}},
        {"a wake under a frame late loses nothing", 300, {20, 900, 20, 20, 20}, {1, 2, 3, 4, 5}},
        {"a later wake loses only the frames it missed", 300, {20, 2400, 20, 20, 20}, {1, 2, 5, 6, 7}},
        {"a write in the frame of the report before waits for the next", 0, {0, 0, 0}, {0, 1, 2}},
        {"a write from idle waits for the next frame's start", 7999, {20}, {8}},
    };
    // clang-format on
    for (const BusCase& c : cases) {
        SteeredBus bus(std::chrono::microseconds(c.StartUs), c.LateUs);
        platform::InterruptEndpoint endpoint(bus);
        // The comparison needs one SleepUntil call for each Take, even where the frame is due at
        // once, as in the case that starts at 0: taken is filled nowhere else.
        for (std::size_t n = 0; n < c.FramesMs.size(); ++n) endpoint.Take();
        std::vector<std::int64_t> expected;
        for (int ms : c.FramesMs) expected.push_back(std::int64_t(ms) * 1000);
        EXPECT_EQ(bus.taken, expected) << c.Name;
    }
}

}  // namespace
}  // namespace qelt::testing
