/*
 * Follows a send from the first search for the controller to the closing of its handles. A send
 * looks for the controller if none is found yet, copies its bytes into a payload that lives as
 * long as the link, writes one report and tidies the log. The tests read the reports, the close
 * arguments and the log from the simulated backend. Two things outlast a single send and are
 * checked across several: the payload bytes and the memory of an incomplete write.
 */
#include "tests/device/LinkFixture.h"

#include <array>
#include <cerrno>

namespace qelt::testing {
namespace {

class ReportSendingTest : public LinkTest {};

// An image block of counting bytes from `first`.
std::array<std::uint8_t, protocol::ImageBlockBytes> CountingBlock(std::uint8_t first) {
    std::array<std::uint8_t, protocol::ImageBlockBytes> block{};
    // The cast wraps values past 255 back to 0, so any start value is allowed. A start of 0xA0
    // gives 0xA0 to 0xBF over the 32 bytes.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(first + i);
    return block;
}

// The output length counts the id byte. A length of 33 carries 32 payload bytes, while 65 carries
// the id, all 34 payload bytes and 30 zeros.
TEST_F(ReportSendingTest, ReportIsIdZeroThenPayloadCutOrPaddedToTheOutputLength) {
    struct FramingCase {
        std::uint16_t Length;
        int PayloadBytesSent;
    };
    for (const FramingCase c : {FramingCase{1, 0}, {33, 32}, {35, 34}, {65, 34}}) {
        SCOPED_TRACE(c.Length);
        platform::SimulatedHid backend({Controller("/dev/hidraw0", c.Length)});
        device::DiagnosticLog lines;
        device::DeviceLink sender(backend, lines);
        // No send writes bytes 32 and 33; set here, they show whether a long report carries them.
        StateOf(sender).ReportPayload[32] = 0x40 + 32;
        StateOf(sender).ReportPayload[33] = 0x40 + 33;

        // No search is made beforehand; the send finds the controller itself.
        sender.SendBlock(CountingBlock(0x40));

        ASSERT_EQ(backend.Reports().size(), 1u);
        std::vector<std::uint8_t> expected(c.Length, 0);
        // Shifted by one because byte 0 is the report id, which stays zero.
        for (int i = 0; i < c.PayloadBytesSent; ++i) expected[i + 1] = static_cast<std::uint8_t>(0x40 + i);
        EXPECT_EQ(backend.Reports()[0].Bytes, expected);
        EXPECT_EQ(lines.Lines().back(), " NumberOfBytesWritten = " + std::to_string(c.Length));
        EXPECT_TRUE(sender.AllWritesComplete());
    }
}

// A length of zero leaves no room even for the id, so WriteFile is not called. The controller
// still counts as found, but the send counts as an incomplete write.
TEST_F(ReportSendingTest, ZeroOutputLengthWritesNothing) {
    Plug(Controller("/dev/hidraw0", 0));
    link.SendCommand(AnyCommand);

    EXPECT_TRUE(link.Found());
    EXPECT_EQ(Count("WriteFile"), 0);
    EXPECT_EQ(LogLines().back(), "  The controller reports no output report; nothing was written.");
    EXPECT_FALSE(link.AllWritesComplete());
}

// The length of 35 makes the whole 34-byte payload visible behind the id, including the two bytes
// that no send sets.
TEST_F(ReportSendingTest, PayloadBytesNotSetForThisSendCarryOver) {
    Plug(Controller("/dev/hidraw0", 35));
    // A command on a fresh payload goes out with zeros behind it.
    link.SendCommand({0x2A, 0x33, 0, 0, 0, 0});
    // An image block, then a command that sets only bytes 0 to 5.
    link.SendBlock(CountingBlock(0xA0));
    link.SendCommand({0x2A, 0x31, 0, 0, 0, 0});

    ASSERT_EQ(hid.Reports().size(), 3u);
    std::vector<std::uint8_t> first(35, 0);
    first[1] = 0x2A;
    first[2] = 0x33;
    EXPECT_EQ(hid.Reports()[0].Bytes, first);
    std::vector<std::uint8_t> last{0, 0x2A, 0x31, 0, 0, 0, 0};
    // Bytes 6 to 31 still hold the image block, 0xA6 to 0xBF, because the command overwrote only
    // the first six.
    for (int i = 6; i < 32; ++i) last.push_back(static_cast<std::uint8_t>(0xA0 + i));
    last.insert(last.end(), {0, 0});  // bytes 32 and 33, which no send writes
    EXPECT_EQ(hid.Reports()[2].Bytes, last);
}

TEST_F(ReportSendingTest, EachSendToAFoundControllerAddsOneEntryAndTheByteCount) {
    Plug(Controller());
    link.SendCommand(AnyCommand);
    const std::size_t before = LogLines().size();
    link.SendCommand(AnyCommand);

    EXPECT_EQ(LinesFrom(before), Join({Entry("WriteFile", "Success"), {" NumberOfBytesWritten = 33"}}));
    // The entry selects its own result line, and the byte count comes after it. The selection
    // reaches the last line only because the send tidies the log at its end.
    EXPECT_EQ(log.ListIndex(), log.ListCount() - 1);
}

// Each send without a controller searches again, so one plugged in later is picked up by the next
// send.
TEST_F(ReportSendingTest, DiscoveryRunsUntilTheControllerIsFoundAndNeverAfter) {
    link.SendCommand(AnyCommand);
    link.SendCommand(AnyCommand);
    EXPECT_EQ(Count("HidD_GetHidGuid"), 2);
    EXPECT_FALSE(link.Found());
    EXPECT_TRUE(hid.Reports().empty());

    Plug(Controller());
    for (int send = 0; send < 3; ++send) link.SendCommand(AnyCommand);
    // Two fruitless searches and one successful one. The last two sends reuse the open handle.
    EXPECT_EQ(Count("HidD_GetHidGuid"), 3);
    EXPECT_EQ(hid.EnumerationCalls(), 3);
    EXPECT_EQ(hid.Reports().size(), 3u);
    EXPECT_TRUE(link.Found());
}

TEST_F(ReportSendingTest, FailedOrShortWriteIsLoggedAndRemembered) {
    struct WriteCase {
        const char* Name;
        std::uint32_t Error;
        // The byte count the backend reports in place of the full length; empty for a write that
        // is not cut short.
        std::optional<std::uint32_t> Short;
        Lines Shown;
    };
    const std::vector<WriteCase> cases = {
        {"full", 0, {}, Join({Entry("WriteFile", "Success"), {" NumberOfBytesWritten = 33"}})},
        {"failed", EPIPE, {}, Join({Entry("WriteFile", "Broken pipe"), {" NumberOfBytesWritten = 0"}})},
        {"short", 0, 10, Join({Entry("WriteFile", "Success"), {" NumberOfBytesWritten = 10"}})},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        platform::SimulatedInterface controller = Controller();
        controller.WriteError = c.Error;
        controller.ShortWrite = c.Short;
        platform::SimulatedHid backend({controller});
        device::DiagnosticLog lines;
        device::DeviceLink sender(backend, lines);

        sender.SendCommand(AnyCommand);
        // A short write counts as incomplete even though WriteFile itself reports success.
        const bool complete = c.Error == 0 && !c.Short;
        const Lines all = lines.Lines();
        EXPECT_EQ(Lines(all.end() - 4, all.end()), c.Shown);
        EXPECT_EQ(sender.AllWritesComplete(), complete);

        // A failed write changes nothing: the next one goes to the same handle, and the failure is not forgotten.
        backend.Interfaces()[0].WriteError = 0;
        backend.Interfaces()[0].ShortWrite.reset();
        sender.SendCommand(AnyCommand);
        EXPECT_EQ(lines.Lines().back(), " NumberOfBytesWritten = 33");
        // The flag does not recover: after one failed or short write it stays false, though the
        // second write goes through in full.
        EXPECT_EQ(sender.AllWritesComplete(), complete);
        EXPECT_EQ(backend.EnumerationCalls(), 1);
    }
}

// Both closes are made and logged even when nothing was opened; the handles are still 0 then.
TEST_F(ReportSendingTest, UnloadWithoutEverSendingMakesTwoFailingCloses) {
    link.CloseDeviceHandles();
    EXPECT_EQ(LogLines(), Join({Entry("CloseHandle (HIDHandle)", "Bad file descriptor"),
                                Entry("CloseHandle (ReadHandle)", "Bad file descriptor")}));
    EXPECT_EQ(hid.CloseArguments(), (std::vector<platform::Handle>{0, 0}));
}

TEST_F(ReportSendingTest, UnloadAfterAFailedSearchNeverClosesTheCandidateAgain) {
    Plug(OtherDevice("/dev/hidraw0", 0x046D, 0xC077));
    link.SendCommand(AnyCommand);
    // After a failed search the link still holds the number of the candidate that the search has
    // closed.
    const platform::Handle candidate = StateOf(link).HIDHandle;
    const std::size_t before = LogLines().size();
    link.CloseDeviceHandles();

    EXPECT_NE(candidate, 0);
    EXPECT_EQ(hid.CloseOfClosedHandle(), 0);
    // The first close is the search's own. On unload 0 is passed in both places and not the
    // candidate's number, which could belong to another open by then.
    EXPECT_EQ(hid.CloseArguments(), (std::vector<platform::Handle>{candidate, 0, 0}));
    EXPECT_EQ(LinesFrom(before), Join({Entry("CloseHandle (HIDHandle)", "Bad file descriptor"),
                                       Entry("CloseHandle (ReadHandle)", "Bad file descriptor")}));
}

TEST_F(ReportSendingTest, UnloadWithAControllerClosesBothHandlesOnce) {
    Plug(OtherDevice("/dev/hidraw0", 0x046D, 0xC077));
    Plug(Controller("/dev/hidraw1"));
    link.SendCommand(AnyCommand);
    const std::size_t before = LogLines().size();
    link.CloseDeviceHandles();

    EXPECT_EQ(hid.OpenHandles(), 0);
    EXPECT_EQ(hid.CloseOfClosedHandle(), 0);
    const std::vector<platform::Handle> closes = hid.CloseArguments();
    ASSERT_EQ(closes.size(), 3u);
    // Close 0 was the rejected device. The link's fields are read after the unload, so they must
    // still hold the numbers that were closed.
    EXPECT_EQ(closes[1], StateOf(link).HIDHandle);
    EXPECT_EQ(closes[2], StateOf(link).ReadHandle);
    EXPECT_EQ(LinesFrom(before),
              Join({Entry("CloseHandle (HIDHandle)", "Success"), Entry("CloseHandle (ReadHandle)", "Success")}));
}

TEST_F(ReportSendingTest, RefusedReadHandleLeavesTheWriteHandleWorking) {
    platform::SimulatedInterface controller = Controller();
    // Only the second, overlapped open is refused, so the controller is found and its write handle
    // is good.
    controller.OverlappedOpenError = EACCES;
    Plug(controller);
    link.SendCommand(AnyCommand);

    EXPECT_TRUE(link.Found());
    EXPECT_EQ(StateOf(link).ReadHandle, platform::InvalidHandleValue);
    const Lines all = LogLines();
    const auto readOpen = std::find(all.begin(), all.end(), "CreateFile, ReadHandle");
    ASSERT_NE(readOpen, all.end());
    EXPECT_EQ(Lines(readOpen, readOpen + 3),
              (Lines{"CreateFile, ReadHandle", "  Result = Permission denied", "  Returned handle: FFFFFFFFh"}));
    EXPECT_EQ(hid.Reports().size(), 1u);

    link.CloseDeviceHandles();
    // The invalid read handle is still passed to a close, which fails and is logged, after the
    // write handle has been closed properly.
    EXPECT_EQ(LinesFrom(all.size()), Join({Entry("CloseHandle (HIDHandle)", "Success"),
                                           Entry("CloseHandle (ReadHandle)", "Bad file descriptor")}));
    EXPECT_EQ(hid.OpenHandles(), 0);
}

}  // namespace
}  // namespace qelt::testing
