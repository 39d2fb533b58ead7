/*
 * Runs the send command line on simulated HID backends and checks the exit code, the log streamed
 * to the output, the message on the error stream and what the controller received. Run keeps both
 * streams in the fixture, where the next Run replaces them, so one run has to be checked before
 * another starts. Pictures go into a directory of the test's own and are digitized a second time
 * through the image code to get the expected bytes. Bad arguments, slots and pictures must fail
 * before any backend call; a missing controller or a failed write comes to light only afterwards.
 */
#include "cli/SendCommand.h"

#include "image/Digitizer.h"
#include "image/PictureOpen.h"
#include "image/qt/QtPictureDecoder.h"
#include "platform/simulated/SimulatedHid.h"
#include "platform/virtual/VirtualController.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qelt::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Blank lines are kept as empty strings, but the final newline adds none: "a\n\nb\n" gives "a",
// "", "b". Tail relies on this when it compares the last six lines.
Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares whole lines, indentation included, so "WriteFile" does not count a longer line that
// contains it.
int CountOf(const Lines& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class SendTest : public ::testing::Test {
protected:
    // The directory carries the name of the running test, which keeps the tests of this suite
    // apart when they run at the same time. It is removed first because a run that was cut short
    // may have left it behind.
    SendTest() {
        dir_ = std::filesystem::temp_directory_path() /
               ("qelt-send-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~SendTest() override { std::filesystem::remove_all(dir_); }

    // White with a black left quarter, so both modes light some dots and not others.
    std::string Picture() {
        QImage picture(128, 64, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x) picture.setPixel(x, y, qRgb(0, 0, 0));
        const std::string path = (dir_ / "picture.png").string();
        picture.save(QString::fromStdString(path));
        return path;
    }

    // What `qelt convert` makes of the picture: the page image of the shared pipeline.
    static Bytes PageImage(const std::string& path, bool inverse) {
        // This function returns a value, so the fatal ASSERT macros cannot be used in it; a
        // picture that fails to open is reported and the function goes on.
        image::QtPictureDecoder decoder;
        image::Preview preview;
        std::string error;
        EXPECT_TRUE(image::OpenPictureIntoPreview(decoder, path, preview, error)) << error;
        image::DisplayBuffer buffer{};
        image::Digitize(preview, inverse, buffer);
        // The display buffer is used from element 1, so the image is elements 1..1024 and the end
        // iterator stands at 1025.
        return Bytes(buffer.begin() + 1, buffer.begin() + 1025);
    }

    // Takes the backend from the caller, so a test can set up its failures beforehand and look at
    // its calls and reports afterwards.
    int Run(platform::HidPlatform& hid, const cli::Args& args) {
        std::ostringstream out, err;
        const int code = cli::RunSendOn(hid, args, out, err);
        out_ = out.str();
        err_ = err.str();
        return code;
    }

    static Bytes Shown(platform::VirtualControllerPlatform& hid) {
        return Bytes(hid.Controller().Display().begin(), hid.Controller().Display().end());
    }

    std::filesystem::path dir_;
    std::string out_, err_;
};

// The close entries that end every stream.
Lines CloseEntries(const std::string& hidResult, const std::string& readResult) {
    // An entry is three lines: a blank one, the call and its result. The two closes therefore make
    // the six lines that the tests take with Tail, the HID handle before the read handle.
    return {"", "CloseHandle (HIDHandle)", "  Result = " + hidResult,
            "", "CloseHandle (ReadHandle)", "  Result = " + readResult};
}

// With fewer than n lines the whole list is returned; stepping back n would leave the vector, and
// this way the failing comparison still shows what was there.
Lines Tail(const Lines& lines, std::size_t n) {
    return lines.size() < n ? lines : Lines(lines.end() - static_cast<std::ptrdiff_t>(n), lines.end());
}

TEST_F(SendTest, LcdSendsThePictureAsConvertDigitizesItAndStreamsTheWholeLog) {
    const std::string picture = Picture();
    for (bool inverse : {false, true}) {
        // A fresh controller for each mode, so neither the display nor the report count carries
        // over from the pass before.
        platform::VirtualControllerPlatform hid;
        cli::Args args = {"lcd", picture};
        if (inverse) args.push_back("--inverse");
        ASSERT_EQ(Run(hid, args), cli::ExitOk) << err_;

        EXPECT_EQ(Shown(hid), PageImage(picture, inverse)) << "inverse " << inverse;
        // One command and 1024 / 32 = 32 image blocks.
        EXPECT_EQ(hid.Reports().size(), 33u);
        const Lines lines = SplitLines(out_);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), (Lines{"", "GetHidGuid", "  Result = Success"}));
        EXPECT_EQ(CountOf(lines, "    /dev/qelt-virtual"), 1);
        EXPECT_EQ(CountOf(lines, "  My device detected"), 1);
        EXPECT_EQ(CountOf(lines, "WriteFile"), 33);
        EXPECT_EQ(CountOf(lines, " NumberOfBytesWritten = 33"), 33);
        EXPECT_EQ(Tail(lines, 6), CloseEntries("Success", "Success"));
        EXPECT_EQ(err_, "");
    }
    // The picture has lit and dark dots in both modes, so a flag that is ignored shows.
    EXPECT_NE(PageImage(picture, false), PageImage(picture, true));
}

TEST_F(SendTest, TheStreamKeepsWhatTheLogTrims) {
    // Seven other interfaces ahead of the controller make the search alone fill more than 300 lines.
    std::vector<platform::SimulatedInterface> interfaces;
    // The vendor differs from the controller's, so each of these is logged and passed over; the
    // controller comes last in the list, which makes the search go through all seven.
    for (int i = 0; i < 7; ++i) {
        platform::SimulatedInterface other;
        other.Path = "/dev/hidraw" + std::to_string(i);
        other.VendorID = 0x046D;
        other.ProductID = static_cast<std::uint16_t>(0xC000 + i);
        interfaces.push_back(other);
    }
    interfaces.push_back(platform::VirtualControllerInterface());
    platform::SimulatedHid hid(interfaces);

    ASSERT_EQ(Run(hid, {"lcd", Picture()}), cli::ExitOk) << err_;
    const Lines lines = SplitLines(out_);
    EXPECT_GT(lines.size(), 300u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CountOf(lines, "  DeviceInfoSet for device #" + std::to_string(i) + ": "), 1) << i;
    EXPECT_EQ(CountOf(lines, "WriteFile"), 33);
    // This is the first entry of the search, so it is among the earliest lines to go when a log is
    // cut to its newest ones.
    EXPECT_EQ(CountOf(lines, "GetHidGuid"), 1);
}

TEST_F(SendTest, EpromStoresTheTypedSlotAndShowSendsOneReport) {
    const std::string picture = Picture();
    platform::VirtualControllerPlatform hid;
    ASSERT_EQ(Run(hid, {"eprom", "2.5", picture}), cli::ExitOk) << err_;
    ASSERT_EQ(hid.Reports().size(), 33u);
    // Slot 2.5 gives the slot byte 2.5 * 4 = 10, in byte 4 behind the report ID, the two command
    // bytes and a zero.
    EXPECT_EQ(hid.Reports()[0].Bytes[4], 10);
    const Bytes& eeprom = hid.Controller().Eeprom();
    // The slot byte counts steps of 256 bytes: 10 * 256 = 2560, and the 1024 image bytes end
    // before 3584.
    EXPECT_EQ(Bytes(eeprom.begin() + 2560, eeprom.begin() + 3584), PageImage(picture, false));

    platform::VirtualControllerPlatform fresh;
    ASSERT_EQ(Run(fresh, {"show"}), cli::ExitOk) << err_;
    ASSERT_EQ(fresh.Reports().size(), 1u);
    EXPECT_EQ(fresh.Controller().LastCommand().Kind, platform::VirtualController::CommandKind::ShowEprom);
    EXPECT_EQ(Tail(SplitLines(out_), 6), CloseEntries("Success", "Success"));
}

TEST_F(SendTest, SlotOutOfRangeSendsNothingAndSaysWhy) {
    const std::string picture = Picture();
    // The picture is a good one, so the slot alone causes the refusal. The message has to quote
    // the slot as typed, which " 100" checks with its leading space.
    for (const char* slot : {"64", " 100", "-1", "1e400"}) {
        platform::VirtualControllerPlatform hid;
        EXPECT_EQ(Run(hid, {"eprom", slot, picture}), cli::ExitUsage) << slot;
        EXPECT_TRUE(hid.Calls().empty()) << slot;
        EXPECT_EQ(out_, "") << slot;
        EXPECT_NE(err_.find(std::string("Slot \"") + slot + "\" is out of range"), std::string::npos) << err_;
    }
}

TEST_F(SendTest, UnloadablePictureSendsNothing) {
    // The name ends in .png but the content is text, so this covers a file that exists and does
    // not decode, next to one that is missing.
    const auto notAPicture = dir_ / "notes.png";
    { std::ofstream(notAPicture) << "not a picture"; }
    for (const std::string& path : {notAPicture.string(), (dir_ / "missing.bmp").string()}) {
        // Slot 5 is in range, which leaves the picture as the only reason to fail.
        for (const cli::Args& args : {cli::Args{"lcd", path}, cli::Args{"eprom", "5", path}}) {
            platform::VirtualControllerPlatform hid;
            EXPECT_EQ(Run(hid, args), cli::ExitUsage) << path;
            EXPECT_TRUE(hid.Calls().empty());
            EXPECT_EQ(out_, "");
            EXPECT_NE(err_.find(path), std::string::npos) << err_;
        }
    }
}

TEST_F(SendTest, UsageErrorsShowTheUsage) {
    const std::string picture = Picture();
    // Where a picture is named it exists and loads, so what is wrong is the number of arguments,
    // an option or the command word.
    const cli::Args cases[] = {{},
                               {"lcd"},
                               {"lcd", picture, picture},
                               {"lcd", picture, "--bogus"},
                               {"eprom", picture},
                               {"eprom", "5", picture, "extra"},
                               {"show", picture},
                               {"show", "--inverse"},
                               {"flash", picture}};
    for (const cli::Args& args : cases) {
        platform::VirtualControllerPlatform hid;
        EXPECT_EQ(Run(hid, args), cli::ExitUsage) << ::testing::PrintToString(args);
        EXPECT_TRUE(hid.Calls().empty());
        EXPECT_EQ(out_, "");
        EXPECT_NE(err_.find("Usage:"), std::string::npos) << err_;
    }
}

TEST_F(SendTest, NoControllerExitsOneAfterTheSearchAndTheFailedCloses) {
    const std::string picture = Picture();
    for (const cli::Args& args : {cli::Args{"show"}, cli::Args{"lcd", picture}, cli::Args{"eprom", "5", picture}}) {
        platform::SimulatedHid hid;
        // The arguments and the picture are fine, so the run gets as far as the search and ends
        // with a different code than a usage error.
        EXPECT_EQ(Run(hid, args), cli::ExitFailure) << args[0];
        EXPECT_TRUE(hid.Reports().empty());
        const Lines lines = SplitLines(out_);
        EXPECT_EQ(CountOf(lines, " Device not found."), 1);
        // The closes are still made and logged without a device; there is no open handle for them,
        // hence the bad descriptor.
        EXPECT_EQ(Tail(lines, 6), CloseEntries("Bad file descriptor", "Bad file descriptor"));
        EXPECT_NE(err_.find("no controller"), std::string::npos) << err_;
    }
}

TEST_F(SendTest, RefusedAccessIsSaidOnStderr) {
    platform::SimulatedInterface controller = platform::VirtualControllerInterface();
    // The controller is listed but its open fails, which must be told apart from having no
    // controller at all.
    controller.OpenError = EACCES;
    platform::SimulatedHid hid({controller});
    EXPECT_EQ(Run(hid, {"show"}), cli::ExitFailure);
    EXPECT_NE(err_.find("access to it was denied"), std::string::npos) << err_;
}

TEST_F(SendTest, AWriteThatFailsOrFallsShortExitsOne) {
    const std::string picture = Picture();
    for (int shortWrite : {0, 1}) {
        platform::SimulatedInterface controller = platform::VirtualControllerInterface();
        // 32 is one byte less than the 33-byte report, so the write itself succeeds and only the
        // byte count gives it away; the other pass makes the write return an error.
        if (shortWrite) controller.ShortWrite = 32;
        else controller.WriteError = EIO;
        platform::SimulatedHid hid({controller});
        EXPECT_EQ(Run(hid, {"lcd", picture}), cli::ExitFailure) << "short " << shortWrite;
        EXPECT_EQ(CountOf(SplitLines(out_), "WriteFile"), 33) << "every report is still attempted";
        EXPECT_NE(err_.find("not written in full"), std::string::npos) << err_;
    }
}

}  // namespace
}  // namespace qelt::testing
