/*
 * Checks what a DeviceLink stores and logs while it reads a controller's capabilities and prepares
 * its read event, in ordinary and failing cases. Each test shapes the simulated interface or sets
 * an error first, since the search reads them as it runs. It then starts the search, directly or
 * through a send, and compares the link's state, the backend's calls and the exact log lines.
 */
#include "tests/device/LinkFixture.h"

#include <cerrno>

namespace qelt::testing {
namespace {

class CapabilitiesTest : public LinkTest {};

TEST_F(CapabilitiesTest, ValueCapsAreAskedForAtMostFourteenAndTheCountIsWrittenBack) {
    struct ValueCapsCase {
        std::uint16_t Reported;  // NumberInputValueCaps of the device
        std::uint16_t Records;   // records the parser holds
        std::uint16_t After;     // the field after the call
    };
    // The count afterwards is the smallest of the reported count, the records held and 14: 5
    // reported with 2 records gives 2, and 20 with 20 gives 14.
    for (const ValueCapsCase c : {ValueCapsCase{1, 1, 1}, {5, 2, 2}, {2, 5, 2}, {20, 20, 14}, {0, 3, 0}}) {
        SCOPED_TRACE(c.Reported);
        platform::SimulatedInterface controller = Controller();
        controller.Caps.NumberInputValueCaps = c.Reported;
        controller.InputValueCapRecords = c.Records;
        platform::SimulatedHid backend({controller});
        device::DiagnosticLog lines;
        // A backend, log and link of its own for each case keep state and lines of the previous
        // search out of the checks.
        device::DeviceLink search(backend, lines);
        ASSERT_TRUE(search.FindTheHid());

        EXPECT_EQ(StateOf(search).DeviceCaps.NumberInputValueCaps, c.After);
        const Lines all = lines.Lines();
        // The line shows the count from before the call; the entry the thread's code, whatever the status.
        EXPECT_NE(std::find(all.begin(), all.end(), "  Number of Input Value Caps: " + std::to_string(c.Reported)),
                  all.end());
        const auto entry = std::find(all.begin(), all.end(), "HidP_GetValueCaps");
        ASSERT_NE(entry, all.end());
        // The result stands on the line below the heading, and reads Success even where the count
        // was cut down.
        EXPECT_EQ(entry[1], "  Result = Success");
    }
}

TEST_F(CapabilitiesTest, MissingPreparsedDataSkipsTheParserCallsButShowsTheZeroCaps) {
    platform::SimulatedInterface controller = Controller();
    controller.PreparsedDataError = EIO;
    Plug(controller);
    link.SendCommand(AnyCommand);

    const Lines all = LogLines();
    // The search lands on the entry's heading; adding 2 steps over it and the result line to the
    // start of the next entry.
    const auto start = std::find(all.begin(), all.end(), "DestroyDeviceInfoList") + 2;
    const Lines expected = Join({
        Entry("HidD_GetPreparsedData", "Input/output error"),
        {"  Last error: ", "  Usage: 0", "  Usage Page: 0", "  Input Report Byte Length: 0",
         "  Output Report Byte Length: 0", "  Feature Report Byte Length: 0", "  Number of Link Collection Nodes: 0",
         "  Number of Input Button Caps: 0", "  Number of Input Value Caps: 0", "  Number of Input Data Indices: 0",
         "  Number of Output Button Caps: 0", "  Number of Output Value Caps: 0", "  Number of Output Data Indices: 0",
         "  Number of Feature Button Caps: 0", "  Number of Feature Value Caps: 0",
         "  Number of Feature Data Indices: 0"},
        Entry("CreateFile, ReadHandle", "Success"),
    });
    // Without this guard a short log would make the range below run past the end.
    ASSERT_GE(all.end() - start, static_cast<long>(expected.size()));
    EXPECT_EQ(Lines(start, start + expected.size()), expected);
    // Counts cannot be negative, so a sum of 0 means that none of the three was called. There is
    // no preparsed data to parse, and none to free.
    EXPECT_EQ(Count("HidP_GetCaps") + Count("HidP_GetValueCaps") + Count("HidD_FreePreparsedData"), 0);
    // With no output length known, the send writes nothing.
    EXPECT_EQ(Count("WriteFile"), 0);
    EXPECT_EQ(LogLines().back(), "  The controller reports no output report; nothing was written.");
}

TEST_F(CapabilitiesTest, ReadEventIsCreatedOnceAndTheEntryWrittenEachTime) {
    Plug(Controller());
    ASSERT_TRUE(link.FindTheHid());
    const platform::Handle event = StateOf(link).ReadEvent;
    // Clearing the handle shows that the second call puts it back; otherwise the value left by the
    // search would satisfy the check.
    StateOf(link).ReadOverlapped.hEvent = 0;
    link.PrepareReadOverlap();

    EXPECT_NE(event, 0);
    // The search has already prepared the event, so the second call reuses it: one CreateEventA
    // call, but two log entries of three lines each.
    EXPECT_EQ(Count("CreateEventA"), 1);
    EXPECT_EQ(StateOf(link).ReadEvent, event);
    EXPECT_EQ(StateOf(link).ReadOverlapped.hEvent, event);
    const Lines all = LogLines();
    EXPECT_EQ(Lines(all.end() - 6, all.end()),
              Join({Entry("CreateEvent", "Success"), Entry("CreateEvent", "Success")}));
}

TEST_F(CapabilitiesTest, FailedEventLeavesTheOverlappedRecordWithoutOne) {
    Plug(Controller());
    hid.CreateEventError = ENOMEM;
    // A missing read event does not make the search fail; the error shows only in the zero handles
    // and the last log entry.
    EXPECT_TRUE(link.FindTheHid());

    EXPECT_EQ(StateOf(link).ReadEvent, 0);
    EXPECT_EQ(StateOf(link).ReadOverlapped.hEvent, 0);
    const Lines all = LogLines();
    EXPECT_EQ(Lines(all.end() - 3, all.end()), Entry("CreateEvent", "Cannot allocate memory"));
}

}  // namespace
}  // namespace qelt::testing
