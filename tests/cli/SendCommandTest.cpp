/*
 * Runs the send command inside the test process, through cli::RunSendOn, against simulated HID
 * platforms. The virtual controller keeps the display, EEPROM and reports it receives, so a run
 * can be compared with a page image made directly by the picture pipeline. The simulated platform
 * records its calls and can be given missing, refusing or failing interfaces, which shows whether
 * bad input is turned away before the device is touched. A test passes its arguments through Run,
 * then checks the exit code, the two captured text streams and the state of the platform.
 */
#include "cli/SendCommand.h"

#include "image/preview/Digitizer.h"
#include "image/preview/PictureOpen.h"
#include "image/decode/files/FilePictures.h"
#include "testing/simulated/SimulatedHid.h"
#include "platform/virtual/VirtualControllerPlatform.h"
#include "tests/image/GifFile.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace qelt::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Keeps the blank lines that open log entries, since the comparisons of whole entries include
// them.
Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole line has to match, indentation and trailing spaces included, so "WriteFile" doesn't
// count a longer line that contains it.
int CountOf(const Lines& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Owns a directory for the test's files and the text of the latest run. The directory is emptied
// before the test and removed after it.
class SendTest : public ::testing::Test {
protected:
    SendTest() {
        dir_ =
            std::filesystem::temp_directory_path() / ("qelt-send-" + std::to_string(std::random_device{}()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
        // The name is fixed, so a second call in the same test writes the same file again and
        // returns the same path.
        const std::string path = (dir_ / "picture.png").string();
        picture.save(QString::fromStdString(path));
        return path;
    }

    // What `qelt convert` makes of the picture: the page image of the shared pipeline.
    static Bytes PageImage(const std::string& path, bool inverse) {
        // Decodes and digitizes without going through the send command, which makes the result an
        // independent reference for what a run should deliver.
        const std::unique_ptr<image::PictureDecoder> decoder = image::MakeFilePictureDecoder();
        image::Preview preview;
        std::string error;
        EXPECT_TRUE(image::OpenPictureIntoPreview(*decoder, path, preview, error)) << error;
        image::DisplayBuffer buffer{};
        image::Digitize(preview, inverse, buffer);
        // The page image starts at element 1 of the display buffer and takes 128 * 64 / 8 = 1024
        // bytes; element 0 is not part of it.
        return Bytes(buffer.begin() + 1, buffer.begin() + 1025);
    }

    int Run(platform::HidPlatform& hid, const cli::Args& args) {
        // The streams are new for each run and replace out_ and err_, so a test must check them
        // before it calls Run again.
        std::ostringstream out, err;
        const int code = cli::RunSendOn(hid, args, out, err);
        out_ = out.str();
        err_ = err.str();
        return code;
    }

    // Copies the display into Bytes so that it compares directly with PageImage.
    static Bytes Shown(platform::VirtualControllerPlatform& hid) {
        return Bytes(hid.Controller().Display().begin(), hid.Controller().Display().end());
    }

    std::filesystem::path dir_;
    std::string out_, err_;
};

// The close entries that end every stream.
Lines CloseEntries(const std::string& hidResult, const std::string& readResult) {
    // The order is part of what is checked: HIDHandle is closed before ReadHandle, each entry
    // being a blank line, the call and its result.
    return {"", "CloseHandle (HIDHandle)",  "  Result = " + hidResult,
            "", "CloseHandle (ReadHandle)", "  Result = " + readResult};
}

// A stream shorter than n comes back whole, so the comparison fails and prints it instead of
// stepping back past its beginning.
Lines Tail(const Lines& lines, std::size_t n) {
    return lines.size() < n ? lines : Lines(lines.end() - static_cast<std::ptrdiff_t>(n), lines.end());
}

TEST_F(SendTest, LcdSendsThePictureAsConvertDigitizesItAndStreamsTheWholeLog) {
    const std::string picture = Picture();
    for (bool inverse : {false, true}) {
        // A new controller for each mode, so that the counts and the display below belong to one
        // run.
        platform::VirtualControllerPlatform hid;
        cli::Args args = {"lcd", picture};
        if (inverse) args.push_back("--inverse");
        ASSERT_EQ(Run(hid, args), cli::ExitOk) << err_;

        EXPECT_EQ(Shown(hid), PageImage(picture, inverse)) << "inverse " << inverse;
        // One command report and 32 reports with 32 picture bytes each, which makes up the 1024
        // bytes of the page image.
        EXPECT_EQ(hid.Controller().ReportsReceived().size(), 33u);
        const Lines lines = SplitLines(out_);
        // Taking the first three lines below is valid only when there are that many.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), (Lines{"", "GetHidGuid", "  Result = Success"}));
        EXPECT_EQ(CountOf(lines, "    /dev/qelt-virtual"), 1);
        EXPECT_EQ(CountOf(lines, "  My device detected"), 1);
        EXPECT_EQ(CountOf(lines, "WriteFile"), 33);
        // Every write must report the full 33 bytes: the leading byte and 32 bytes of data.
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
    // Each interface gets its own path and product ID, from 0xC000 to 0xC006, and none is the
    // controller.
    for (int i = 0; i < 7; ++i) {
        platform::SimulatedInterface other;
        other.Path = "/dev/hidraw" + std::to_string(i);
        other.VendorID = 0x046D;
        other.ProductID = static_cast<std::uint16_t>(0xC000 + i);
        interfaces.push_back(other);
    }
    // The controller goes last, so the seven others are listed before it.
    interfaces.push_back(platform::VirtualControllerInterface());
    platform::SimulatedHid hid(interfaces);

    ASSERT_EQ(Run(hid, {"lcd", Picture()}), cli::ExitOk) << err_;
    const Lines lines = SplitLines(out_);
    EXPECT_GT(lines.size(), 300u);
    // The entries of the first devices are the oldest ones, so they would be the first to go if
    // the stream were cut to a recent part of the log.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CountOf(lines, "  DeviceInfoSet for device #" + std::to_string(i) + ": "), 1) << i;
    EXPECT_EQ(CountOf(lines, "WriteFile"), 33);
    EXPECT_EQ(CountOf(lines, "GetHidGuid"), 1);
}

TEST_F(SendTest, EpromStoresTheTypedSlotAndShowSendsOneReport) {
    const std::string picture = Picture();
    platform::VirtualControllerPlatform hid;
    ASSERT_EQ(Run(hid, {"eprom", "2", picture}), cli::ExitOk) << err_;
    ASSERT_EQ(hid.Controller().ReportsReceived().size(), 33u);
    // The slot is sent as its number times four, so slot 2 gives 8 in byte 4 of the command
    // report.
    EXPECT_EQ(hid.Controller().ReportsReceived()[0][4], 8);
    const Bytes& eeprom = hid.Controller().Eeprom();
    // A slot takes 1024 bytes, so slot 2 covers bytes 2048 to 3071.
    EXPECT_EQ(Bytes(eeprom.begin() + 2048, eeprom.begin() + 3072), PageImage(picture, false));
    EXPECT_EQ(err_, "qelt send: slot 2: " + picture + " (1 of 1)\n");

    // A second controller starts with no reports, so the count of one belongs to show alone.
    platform::VirtualControllerPlatform fresh;
    ASSERT_EQ(Run(fresh, {"show"}), cli::ExitOk) << err_;
    ASSERT_EQ(fresh.Controller().ReportsReceived().size(), 1u);
    EXPECT_EQ(fresh.Controller().LastCommand().Kind, platform::VirtualController::CommandKind::ShowEprom);
    EXPECT_EQ(Tail(SplitLines(out_), 6), CloseEntries("Success", "Success"));
}

TEST_F(SendTest, SlotOutOfRangeSendsNothingAndSaysWhy) {
    const std::string picture = Picture();
    // Only whole slot numbers: "abc" would write slot 0 and "1.5" the slot byte 6, across two slots.
    for (const char* slot : {"64", " 100", "-1", "1e400", "abc", "1.5", "2.5", " 1", "+1", "0x3", ""}) {
        // This platform records its calls, so an empty list proves that not even the search for
        // the controller was started.
        platform::SimulatedHid hid({platform::VirtualControllerInterface()});
        EXPECT_EQ(Run(hid, {"eprom", slot, picture}), cli::ExitUsage) << slot;
        EXPECT_TRUE(hid.Calls().empty()) << slot;
        EXPECT_EQ(out_, "") << slot;
        // The message quotes the slot just as typed, spaces included; " 1" is refused for its
        // space although 1 is a valid slot.
        EXPECT_NE(err_.find(std::string("Slot \"") + slot + "\" is out of range"), std::string::npos) << err_;
    }
}

TEST_F(SendTest, UnloadablePictureSendsNothing) {
    // The name promises a picture and the content is plain text, so opening succeeds and decoding
    // has to fail. The other path, missing.bmp, names a file that doesn't exist.
    const auto notAPicture = dir_ / "notes.png";
    { std::ofstream(notAPicture) << "not a picture"; }
    for (const std::string& path : {notAPicture.string(), (dir_ / "missing.bmp").string()}) {
        // Both targets that take a picture must load it before they use the platform, and a
        // failure counts as a usage error, not as a failed send.
        for (const cli::Args& args : {cli::Args{"lcd", path}, cli::Args{"eprom", "5", path}}) {
            platform::SimulatedHid hid({platform::VirtualControllerInterface()});
            EXPECT_EQ(Run(hid, args), cli::ExitUsage) << path;
            EXPECT_TRUE(hid.Calls().empty());
            EXPECT_EQ(out_, "");
            EXPECT_NE(err_.find(path), std::string::npos) << err_;
        }
    }
}

TEST_F(SendTest, UsageErrorsSayWhatIsWrongInOneLine) {
    const std::string picture = Picture();
    // Each case pairs arguments with the exact complaint. Frames count from 0, so a picture with
    // one frame has no frame 2, and --format, which convert accepts, is unknown to send.
    const std::pair<cli::Args, const char*> cases[] = {
        {{}, "say what to send: lcd, eprom or show"},
        {{"lcd"}, "send lcd takes one PICTURE"},
        {{"lcd", picture, picture}, "send lcd takes one PICTURE"},
        {{"lcd", picture, "--bogus"}, "unknown option '--bogus'"},
        {{"lcd", picture, "--all-frames"}, "--all-frames is for send eprom"},
        {{"lcd", picture, "--dither", "blue"}, "unknown value 'blue' for --dither: use floyd-steinberg|atkinson|bayer"},
        {{"lcd", picture, "--format", "c"}, "unknown option '--format'"},
        {{"lcd", picture, "--frame", "2"},
         "--frame 2: there is no frame 2: the picture has 1 frame; nothing was sent."},
        {{"eprom", picture}, "send eprom takes a SLOT and one or more PICTUREs"},
        {{"eprom", "5", picture, "--frame", "0", "--all-frames"}, "--all-frames and --frame cannot be used together"},
        {{"show", picture}, "send show takes no picture and no options but --quiet"},
        {{"show", "--inverse"}, "send show takes no picture and no options but --quiet"},
        {{"flash", picture}, "unknown target 'flash': use lcd, eprom or show"}};
    for (const auto& [args, complaint] : cases) {
        platform::SimulatedHid hid({platform::VirtualControllerInterface()});
        EXPECT_EQ(Run(hid, args), cli::ExitUsage) << ::testing::PrintToString(args);
        EXPECT_TRUE(hid.Calls().empty());
        EXPECT_EQ(out_, "");
        // Comparing the whole text, prefix and final newline included, also proves that no second
        // message follows.
        EXPECT_EQ(err_, std::string("qelt send: ") + complaint + "\n");
    }
}

TEST_F(SendTest, EpromStoresSeveralPicturesAndFramesInSuccessiveSlots) {
    // Three frames, each with its own column of black on white.
    std::vector<QImage> frames;
    // Frame k is black in column 10 * k, so columns 0, 10 and 20 tell which frame ended up in a
    // slot.
    for (int k = 0; k < 3; ++k) {
        QImage frame(128, 64, QImage::Format_RGB32);
        frame.fill(Qt::white);
        for (int y = 0; y < 64; ++y) frame.setPixel(10 * k, y, qRgb(0, 0, 0));
        frames.push_back(frame);
    }
    const std::string gif = (dir_ / "three.gif").string();
    { std::ofstream(gif, std::ios::binary) << image::testing::GifFile(frames); }
    const std::string picture = Picture();
    // Cuts one slot out of the EEPROM: slot 61 is bytes 62464 to 63487, and slot 63 ends at 65536.
    const auto slotBytes = [](platform::VirtualControllerPlatform& hid, int slot) {
        const Bytes& eeprom = hid.Controller().Eeprom();
        return Bytes(eeprom.begin() + 1024 * slot, eeprom.begin() + 1024 * (slot + 1));
    };
    // Reads the byte for the top eight rows of a column; it is 0xFF when all eight dots are lit,
    // as in a frame's black column.
    const auto columnByte = [&](platform::VirtualControllerPlatform& hid, int slot, int column) {
        return slotBytes(hid, slot)[static_cast<std::size_t>(column)];
    };

    platform::VirtualControllerPlatform hid;
    // One picture and three frames need four slots, 60 to 63, which just reaches the last slot.
    ASSERT_EQ(Run(hid, {"eprom", "60", picture, gif, "--all-frames"}), cli::ExitOk) << err_;
    EXPECT_EQ(hid.Controller().ReportsReceived().size(), 4u * 33u);
    EXPECT_EQ(slotBytes(hid, 60), PageImage(picture, false));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(columnByte(hid, 61 + k, 10 * k), 0xFF) << k;
        // Looks at a column that belongs to another frame: 10, 20 and 0 for k = 0, 1 and 2. A
        // black byte there would mean frames swapped or drawn over each other.
        EXPECT_EQ(columnByte(hid, 61 + k, 10 * ((k + 1) % 3)), 0x00) << k;
    }
    // Progress counts slots, not files, and names the frame only for the picture whose frames are
    // stored one by one.
    EXPECT_EQ(err_, "qelt send: slot 60: " + picture + " (1 of 4)\nqelt send: slot 61: " + gif +
                        " frame 0 (2 of 4)\nqelt send: slot 62: " + gif +
                        " frame 1 (3 of 4)\nqelt send: slot 63: " + gif + " frame 2 (4 of 4)\n");

    // Without --all-frames a picture is one slot; with --frame the frame chosen.
    platform::VirtualControllerPlatform one;
    ASSERT_EQ(Run(one, {"eprom", "7", gif, "--frame", "2", "--quiet"}), cli::ExitOk) << err_;
    EXPECT_EQ(one.Controller().ReportsReceived().size(), 33u);
    // Frame 2 has its black column at 10 * 2 = 20.
    EXPECT_EQ(columnByte(one, 7, 20), 0xFF);
    EXPECT_EQ(out_, "Stored in slot 7.\n");
    EXPECT_EQ(err_, "");

    // Without either, frame 0 goes, and stderr says there are more, also under --quiet.
    platform::VirtualControllerPlatform lcd;
    ASSERT_EQ(Run(lcd, {"lcd", gif}), cli::ExitOk) << err_;
    // Byte 0 is the top of column 0, which is black in frame 0 and white in the other two.
    EXPECT_EQ(Shown(lcd)[0], 0xFF);
    EXPECT_EQ(err_, "qelt send: the picture " + gif + " has 3 frames; frame 0 is shown (--frame N takes another)\n");
    platform::VirtualControllerPlatform stored;
    ASSERT_EQ(Run(stored, {"eprom", "7", gif, "--quiet"}), cli::ExitOk) << err_;
    EXPECT_EQ(columnByte(stored, 7, 0), 0xFF);
    EXPECT_EQ(out_, "Stored in slot 7.\n");
    EXPECT_EQ(err_,
              "qelt send: the picture " + gif +
                  " has 3 frames; frame 0 of 3 is stored (--frame N takes another, --all-frames stores them all)\n");

    // What would not fit is refused before anything is sent.
    platform::SimulatedHid full({platform::VirtualControllerInterface()});
    // Slots 62 and 63 would hold the first two frames, but the third needs 62 + 3 - 1 = 64. The
    // whole request is refused, so no part of it is stored.
    EXPECT_EQ(Run(full, {"eprom", "62", gif, "--all-frames"}), cli::ExitUsage);
    EXPECT_TRUE(full.Calls().empty());
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_,
              "qelt send: 3 pictures from slot 62 would need slots up to 64, past the last slot 63; "
              "nothing was sent.\n");
}

TEST_F(SendTest, QuietPrintsOnlyTheOutcome) {
    const std::string picture = Picture();
    // Two pictures from slot 3 are reported as one range, 3 to 4; the single slot has its own
    // wording in the test above.
    const std::pair<cli::Args, const char*> cases[] = {
        {{"lcd", picture, "--quiet"}, "Sent to the display.\n"},
        {{"eprom", "3", picture, picture, "--quiet"}, "Stored in slots 3 to 4.\n"},
        {{"show", "--quiet"}, "Asked the controller to show its EEPROM.\n"}};
    for (const auto& [args, outcome] : cases) {
        platform::VirtualControllerPlatform hid;
        EXPECT_EQ(Run(hid, args), cli::ExitOk) << err_;
        EXPECT_EQ(out_, outcome);
        EXPECT_EQ(err_, "");
    }
    // Without interfaces there is no controller to find. Quiet leaves stdout empty then, and the
    // reason still goes to stderr.
    platform::SimulatedHid nothing;
    EXPECT_EQ(Run(nothing, {"lcd", picture, "--quiet"}), cli::ExitFailure);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("no controller"), std::string::npos) << err_;

    // The log it points to was not printed: the message says how to see it.
    platform::SimulatedInterface failing = platform::VirtualControllerInterface();
    // The interface can still be found and opened; it is the writes that fail, which leads to a
    // different message from the missing controller.
    failing.WriteError = EIO;
    platform::SimulatedHid broken({failing});
    EXPECT_EQ(Run(broken, {"lcd", picture, "--quiet"}), cli::ExitFailure);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("not written in full"), std::string::npos) << err_;
    EXPECT_NE(err_.find("without --quiet"), std::string::npos) << err_;
}

TEST_F(SendTest, PreparationOptionsShapeWhatIsSent) {
    // The left quarter black: turned half way round it is the right quarter.
    platform::VirtualControllerPlatform hid;
    // Rotation by 180 degrees moves the black columns 0 to 31 to 127 down to 96.
    ASSERT_EQ(Run(hid, {"lcd", Picture(), "--rotate", "180", "--threshold", "50%"}), cli::ExitOk) << err_;
    const Bytes shown = Shown(hid);
    // The first 128 bytes are the top eight rows, one byte a column, so each is either fully lit
    // or fully dark.
    for (int column = 0; column < 128; ++column)
        EXPECT_EQ(shown[static_cast<std::size_t>(column)], column >= 96 ? 0xFF : 0) << column;
}

TEST_F(SendTest, NoControllerExitsOneAfterTheSearchAndTheFailedCloses) {
    const std::string picture = Picture();
    for (const cli::Args& args : {cli::Args{"show"}, cli::Args{"lcd", picture}, cli::Args{"eprom", "5", picture}}) {
        // A platform without interfaces, new for each target, so that the search finds nothing
        // whichever command is sent.
        platform::SimulatedHid hid;
        EXPECT_EQ(Run(hid, args), cli::ExitFailure) << args[0];
        EXPECT_TRUE(hid.Reports().empty());
        const Lines lines = SplitLines(out_);
        EXPECT_EQ(CountOf(lines, " Device not found."), 1);
        // Neither handle was opened, yet both closes are still made and logged, with the system's
        // text for EBADF as their result.
        EXPECT_EQ(Tail(lines, 6), CloseEntries("Bad file descriptor", "Bad file descriptor"));
        EXPECT_NE(err_.find("no controller"), std::string::npos) << err_;
    }
}

TEST_F(SendTest, RefusedAccessIsSaidOnStderr) {
    platform::SimulatedInterface controller = platform::VirtualControllerInterface();
    // The controller is present but can't be opened, and the message must tell this apart from
    // having no controller.
    controller.OpenError = EACCES;
    platform::SimulatedHid hid({controller});
    EXPECT_EQ(Run(hid, {"show"}), cli::ExitFailure);
    EXPECT_NE(err_.find("access to it was denied"), std::string::npos) << err_;
}

TEST_F(SendTest, AWriteThatFailsOrFallsShortExitsOne) {
    const std::string picture = Picture();
    // Covers two ways to fail: a write that returns an error, and one that succeeds but takes 32
    // of the 33 bytes. Both must end in the same exit code and message.
    for (int shortWrite : {0, 1}) {
        platform::SimulatedInterface controller = platform::VirtualControllerInterface();
        if (shortWrite)
            controller.ShortWrite = 32;
        else
            controller.WriteError = EIO;
        platform::SimulatedHid hid({controller});
        EXPECT_EQ(Run(hid, {"lcd", picture}), cli::ExitFailure) << "short " << shortWrite;
        // A failed report doesn't end the send: the command report and all 32 data reports are
        // tried, and the failure is reflected in the exit code.
        EXPECT_EQ(CountOf(SplitLines(out_), "WriteFile"), 33) << "every report is still attempted";
        EXPECT_NE(err_.find("not written in full"), std::string::npos) << err_;
    }
}

}  // namespace
}  // namespace qelt::testing
