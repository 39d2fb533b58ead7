/*
 * Checks the log from the error text up to the trimming of the whole list. The first tests cover
 * the message lookup and the three-line entry built from LastOsError. The later ones run TidyLog
 * directly on lists of chosen length, then through SendToDevice with no controller present, where
 * the search's own lines push the list over the limit.
 */
#include "tests/device/LinkFixture.h"

#include <cerrno>
#include <cstring>

namespace qelt::testing {
namespace {

class LogEntriesTest : public LinkTest {};

TEST_F(LogEntriesTest, SystemErrorTextDropsTheLineEndAndKeepsTheLookupsCode) {
    struct TextCase {
        std::uint32_t Code;
        std::string Text;
        std::uint32_t LastOsErrorAfter;
    };
    // The last two codes have no message. Their text is empty and LastOsError then holds the
    // lookup's own failure, not the code asked about.
    for (const TextCase& c : {TextCase{0, "Success", 0}, {EACCES, "Permission denied", 0},
                             {5000, "", ENOENT}, {0xFFFFFFFFu, "", ENOENT}}) {
        SCOPED_TRACE(c.Code);
        link.State().LastOsError = 12345;
        EXPECT_EQ(link.SystemErrorText(c.Code), c.Text);
        EXPECT_EQ(link.State().LastOsError, c.LastOsErrorAfter);
    }
}

// A system whose messages are whatever the test says, to reach the short counts.
class ScriptedMessages : public platform::SimulatedHid {
public:
    std::string Message;
    std::uint32_t FormatMessageA(std::uint32_t, const void*, std::uint32_t, std::uint32_t, char* buffer,
                                 std::uint32_t size, void*) override {
        // Cuts the message to what fits beside the terminator, which is how the 200-character case
        // reaches the caller shortened.
        const std::size_t n = std::min<std::size_t>(Message.size(), size - 1);
        std::memcpy(buffer, Message.data(), n);
        buffer[n] = '\0';
        return static_cast<std::uint32_t>(n);
    }
};

TEST_F(LogEntriesTest, MessagesShorterThanThreeCharactersGiveNoText) {
    struct ShortCase {
        std::string Message;
        std::string Text;
    };
    for (const ShortCase& c : {ShortCase{"", ""}, {"A", ""}, {"\r\n", ""}, {"A\r\n", "A"}, {"Done.\r\n", "Done."},
                               {std::string(200, 'x'), std::string(125, 'x')}}) {
        SCOPED_TRACE(c.Message);
        // A separate backend and log for each case keep the fixture's simulated messages out of
        // the result.
        ScriptedMessages system;
        system.Message = c.Message;
        device::DiagnosticLog lines;
        EXPECT_EQ(device::DeviceLink(system, lines).SystemErrorText(0), c.Text);
    }
}

TEST_F(LogEntriesTest, EntryIsThreeLinesWithItsThirdSelected) {
    log.AddItem("before");
    log.SetListIndex(0);
    link.State().LastOsError = EBADF;
    link.LogApiResult("CloseHandle");
    EXPECT_EQ(log.ListIndex(), 3);
    log.AddItem(" NumberOfBytesWritten = 0");
    EXPECT_EQ(log.ListIndex(), 3) << "plain lines do not move the selection";

    // Code 5000 has no text, so the entry still gets its third line, ending right after the equals
    // sign.
    link.State().LastOsError = 5000;
    link.LogApiResult("WriteFile");
    EXPECT_EQ(LogLines(), Join({{"before"}, Entry("CloseHandle", "Bad file descriptor"),
                                {" NumberOfBytesWritten = 0"}, {"", "WriteFile", "  Result = "}}));
    EXPECT_EQ(log.ListIndex(), 7);
}

TEST_F(LogEntriesTest, TidyLogSelectsTheLastLineAndTrimsOnceAboveThreeHundred) {
    // 300 is the longest list left whole and 301 the shortest one trimmed. 650 comes out as 550,
    // still above the limit, which shows that one call makes a single pass.
    for (const int length : {0, 1, 300, 301, 400, 650}) {
        SCOPED_TRACE(length);
        device::DiagnosticLog lines;
        for (int i = 0; i < length; ++i) lines.AddItem("L" + std::to_string(i));
        platform::SimulatedHid system;
        device::DeviceLink(system, lines).TidyLog();

        // Position 0 and the even positions below 200 stay, then everything from 200 on.
        Lines expected;
        for (int i = 0; i < length; ++i)
            if (length <= 300 || i == 0 || i >= 200 || i % 2 == 0) expected.push_back("L" + std::to_string(i));
        EXPECT_EQ(lines.Lines(), expected);
        // Of the 200 oldest lines the 100 at odd positions go, so 301 lines become 201 and 400
        // become 300.
        EXPECT_EQ(lines.ListCount(), length > 300 ? length - 100 : length);
        // For an empty list this is -1, meaning no selection.
        EXPECT_EQ(lines.ListIndex(), lines.ListCount() - 1);
    }
}

TEST_F(LogEntriesTest, SendWhileAbsentStillTidiesTheLog) {
    for (int i = 0; i < 290; ++i) log.AddItem("old");
    link.SendToDevice();  // the short search adds 14 lines
    // 290 old lines and 14 new ones make 304, which is above 300, so 204 remain.
    EXPECT_EQ(log.ListCount(), 290 + 14 - 100);
    EXPECT_EQ(log.Lines().back(), " Device not found.");
    EXPECT_EQ(log.ListIndex(), log.ListCount() - 1);
}

}  // namespace
}  // namespace qelt::testing
