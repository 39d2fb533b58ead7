// The qelt binary's send end to end: the virtual controller's reports and display, hidraw over a fake tree, exit codes.
#include "tests/cli/ProcessRun.h"
#include "tests/platform/hidraw/FakeHidTree.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace qelt::testing {
namespace {

using testing::Outcome;

// Blank lines are kept, and a final newline adds no empty entry: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The loop variable is unsigned so that bytes from 0x80 up index Digits with 0 to 15; 0xA5 becomes
// "A5".
std::string HexOf(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        text += Digits[b >> 4];
        text += Digits[b & 0xF];
    }
    return text;
}

// Gives each test its own directory with a picture in it and runs the built binary as a child
// process.
class SendEndToEnd : public ::testing::Test {
protected:
    SendEndToEnd() {
        // The random number keeps test processes that run side by side out of each other's
        // directory.
        dir_ =
            std::filesystem::temp_directory_path() / ("qelt-send-e2e-" + std::to_string(std::random_device{}()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // A diagonal band, so rows and columns that get mixed up show.
        QImage picture(128, 64, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // Row y is black where x lies within 11 of 2 * y: columns 0 to 11 in row 0, 9 to 31 in row
        // 10.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                if (std::abs(x - 2 * y) < 12) picture.setPixel(x, y, qRgb(0, 0, 0));
        picture_ = (dir_ / "band.png").string();
        picture.save(QString::fromStdString(picture_));
    }
    ~SendEndToEnd() override { std::filesystem::remove_all(dir_); }

    Outcome Qelt(const QStringList& args, const std::map<QString, QString>& environment) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings from the caller's shell must not steer the child. They are removed before the
        // test's own values go in, so those win.
        for (const char* name : {"QELT_HID", "QELT_VIRTUAL_LOG", "QELT_VIRTUAL_DISPLAY"}) env.remove(name);
        for (const auto& [name, value] : environment) env.insert(name, value);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString(dir_.string()));
        return testing::RunProcess(process, QStringLiteral(QELT_BINARY), args, {}, 120000);
    }

    // A file that can't be opened reads as an empty string, so a missing report log fails the
    // comparison instead of throwing.
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Builds the name without creating the file, which lets a test check that send left no report
    // log behind.
    QString Path(const char* name) const { return QString::fromStdString((dir_ / name).string()); }

    std::filesystem::path dir_;
    std::string picture_;
};

TEST_F(SendEndToEnd, VirtualLcdShowsWhatConvertMakesOfThePicture) {
    // The output of convert is the reference here: the logged reports and the drawn display are
    // both compared with these bytes.
    const Outcome convert = Qelt({"convert", QString::fromStdString(picture_), "--format", "bin"}, {});
    ASSERT_EQ(convert.code, 0) << convert.err;
    // One bit a dot: 128 * 64 / 8 = 1024. The substr calls and the indexing below rely on this
    // size, hence ASSERT.
    ASSERT_EQ(convert.out.size(), 1024u);

    const Outcome sent =
        Qelt({"send", "lcd", QString::fromStdString(picture_)}, {{"QELT_HID", "virtual"},
                                                                 {"QELT_VIRTUAL_LOG", Path("reports.txt")},
                                                                 {"QELT_VIRTUAL_DISPLAY", Path("lcd.png")}});
    ASSERT_EQ(sent.code, 0) << sent.err;
    EXPECT_EQ(sent.err, "");

    const std::vector<std::string> lines = SplitLines(sent.out);
    // Stepping back six entries from the end needs at least that many lines.
    ASSERT_GT(lines.size(), 6u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    /dev/qelt-virtual"), lines.end());
    EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
              (std::vector<std::string>{"", "CloseHandle (HIDHandle)", "  Result = Success", "",
                                        "CloseHandle (ReadHandle)", "  Result = Success"}));

    // One command report, then 32 data reports. Each is 33 bytes: 3 + 30 zero bytes for the first,
    // a 00 byte and 32 picture bytes for the others, and 32 * 32 covers the 1024.
    std::string expectedLog = "002A31" + std::string(60, '0') + "\n";
    for (int b = 0; b < 32; ++b) expectedLog += "00" + HexOf(convert.out.substr(32 * b, 32)) + "\n";
    EXPECT_EQ(ReadFile(dir_ / "reports.txt"), expectedLog);

    QImage shown(Path("lcd.png"));
    ASSERT_EQ(shown.size(), QSize(512, 256));  // 4 x 4 pixels a dot, lit dots dark as on the glass
    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            // A byte holds eight dots of one column, the top one in bit 0. The dot at x = 5, y =
            // 10 is bit 2 of byte 128 + 5 = 133.
            const bool lit = (static_cast<unsigned char>(convert.out[128 * (y / 8) + x]) >> (y % 8)) & 1;
            // Samples the top left pixel of each 4 x 4 dot and counts, so a wrong picture gives
            // one failure and not thousands.
            mismatches += qGray(shown.pixel(4 * x, 4 * y)) != (lit ? 0 : 255);
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(SendEndToEnd, SlotOutOfRangeExitsTwoBeforeAnythingIsSent) {
    // Slots end at 63, so 64 is the first one refused. The picture is valid, which leaves the slot
    // as the cause.
    const Outcome sent = Qelt({"send", "eprom", "64", QString::fromStdString(picture_)},
                              {{"QELT_HID", "virtual"}, {"QELT_VIRTUAL_LOG", Path("reports.txt")}});
    EXPECT_EQ(sent.code, 2);
    EXPECT_EQ(sent.out, "");
    EXPECT_NE(sent.err.find("out of range"), std::string::npos) << sent.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "reports.txt"));
}

TEST_F(SendEndToEnd, UnknownBackendIsAUsageError) {
    // The show target needs no picture, so the backend name is the one thing wrong.
    const Outcome sent = Qelt({"send", "show"}, {{"QELT_HID", "bogus"}});
    EXPECT_EQ(sent.code, 2);
    EXPECT_EQ(sent.out, "");
    EXPECT_NE(sent.err.find("bogus"), std::string::npos) << sent.err;
    // The first newline must be the last character. Empty text would pass too, as npos equals
    // size() - 1 there, but the search for "bogus" rules it out.
    EXPECT_EQ(sent.err.find('\n'), sent.err.size() - 1) << "one line: " << sent.err;
}

TEST_F(SendEndToEnd, AnEmptySystemHasNoControllerAndExitsOne) {
    // Both roots exist but are empty, so the search runs and finds nothing.
    std::filesystem::create_directories(dir_ / "sys");
    std::filesystem::create_directories(dir_ / "dev");
    const Outcome sent = Qelt(
        {"send", "show"}, {{"QELT_HID", "hidraw"}, {"QELT_SYSFS_ROOT", Path("sys")}, {"QELT_DEV_ROOT", Path("dev")}});
    EXPECT_EQ(sent.code, 1) << sent.err;
    const std::vector<std::string> lines = SplitLines(sent.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " Device not found."), lines.end());
    ASSERT_GE(lines.size(), 6u);
    // The stream ends in two entries of three lines: blank, call, result. The calls therefore
    // stand fifth and second from the end.
    EXPECT_EQ(lines[lines.size() - 5], "CloseHandle (HIDHandle)");
    EXPECT_EQ(lines[lines.size() - 2], "CloseHandle (ReadHandle)");
    EXPECT_NE(sent.err.find("no controller"), std::string::npos) << sent.err;
}

// The kernel's own hidraw write gives up after about 5 s; a node nobody reads is given no longer,
// and the click's other reports fail at once.
TEST_F(SendEndToEnd, ANodeThatTakesNothingEndsTheSendAsAFailedWrite) {
    FakeHidTree tree;
    // The descriptor stays open until send has ended, because a FIFO loses its contents once
    // nothing holds it open.
    const int filler = FakeHidTree::FillFifo(tree.Add(Controller(0)));
    const Outcome sent = Qelt({"send", "lcd", QString::fromStdString(picture_)}, {{"QELT_HID", "hidraw"}});
    close(filler);
    EXPECT_EQ(sent.code, 1) << sent.err;
    const std::vector<std::string> lines = SplitLines(sent.out);
    int timedOut = 0;
    // Counts a call only when its result is on the very next line; i + 1 < size() also copes with
    // empty output.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        timedOut += lines[i] == "WriteFile" && lines[i + 1] == "  Result = Connection timed out";
    // The command report and the 32 data reports are each logged as timed out, also those that
    // fail at once.
    EXPECT_EQ(timedOut, 33);
    EXPECT_NE(sent.err.find("not written in full"), std::string::npos) << sent.err;
}

// A descriptor too long to read leaves no capabilities, so no report is written at all.
TEST_F(SendEndToEnd, NoOutputReportSaysWhereTheLogTellsWhy) {
    FakeHidTree tree;
    FakeInterface huge = Controller(0);
    // Only the descriptor differs from a normal controller, so the device is still found and the
    // log gets as far as its capabilities.
    huge.Descriptor = Bytes(4097, 0x34);
    tree.Add(huge);
    const Outcome sent = Qelt({"send", "show"}, {{"QELT_HID", "hidraw"}});
    EXPECT_EQ(sent.code, 1) << sent.err;
    const std::vector<std::string> lines = SplitLines(sent.out);
    const auto entry = std::find(lines.begin(), lines.end(), "HidD_GetPreparsedData");
    ASSERT_NE(entry, lines.end());
    EXPECT_EQ(entry[1], "  Result = File too large");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Output Report Byte Length: 0"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "WriteFile"), lines.end());
    // The message names the two log lines checked above, so a change to their wording has to be
    // made here too.
    EXPECT_EQ(sent.err,
              "qelt send: the controller reports no output report, so nothing was written; the "
              "HidD_GetPreparsedData entry and the \"Output Report Byte Length\" line in the log say why.\n");
}

}  // namespace
}  // namespace qelt::testing
