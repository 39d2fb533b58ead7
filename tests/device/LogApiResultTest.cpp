/*
 * Checks how a system error code becomes text and how that text ends up in a log entry.
 * SystemErrorText asks the backend for a message and cuts its last two characters, and
 * LogApiResult puts the text for the link's LastOsError into a three-line entry. The lookup itself
 * overwrites LastOsError, so a test sets the code right before the call that is to use it.
 */
#include "tests/device/LinkFixture.h"

#include <cerrno>
#include <cstring>

namespace qelt::testing {
namespace {

class LogApiResultTest : public LinkTest {};

TEST_F(LogApiResultTest, SystemErrorTextDropsTheLineEndAndKeepsTheLookupsCode) {
    struct TextCase {
        std::uint32_t Code;
        std::string Text;
        std::uint32_t LastOsErrorAfter;
    };
    for (const TextCase& c :
         {TextCase{0, "Success", 0}, {EACCES, "Permission denied", 0}, {5000, "", ENOENT}, {0xFFFFFFFFu, "", ENOENT}}) {
        SCOPED_TRACE(c.Code);
        // A value that no row expects afterwards, so a lookup that left the code alone would show
        // up in successful and failing rows alike.
        StateOf(link).LastOsError = 12345;
        EXPECT_EQ(link.SystemErrorText(c.Code), c.Text);
        EXPECT_EQ(StateOf(link).LastOsError, c.LastOsErrorAfter);
    }
}

// A system whose messages are whatever the test says, to reach the short counts.
class ScriptedMessages : public platform::SimulatedHid {
public:
    std::string Message;
    std::uint32_t FormatMessageA(std::uint32_t, const void*, std::uint32_t, std::uint32_t, char* buffer,
                                 std::uint32_t size, void*) override {
        // Leaves room for the terminator, so the caller's size must be at least 1. The count
        // returned leaves the terminator out.
        const std::size_t n = std::min<std::size_t>(Message.size(), size - 1);
        std::memcpy(buffer, Message.data(), n);
        buffer[n] = '\0';
        return static_cast<std::uint32_t>(n);
    }
};

// The last two characters go whatever they are: "A\r\n" has three and leaves "A", while "A" and
// "\r\n" leave nothing. The 200 x's come back as 125, which is 127 that fit a size of 128, less
// two.
TEST_F(LogApiResultTest, MessagesShorterThanThreeCharactersGiveNoText) {
    struct ShortCase {
        std::string Message;
        std::string Text;
    };
    for (const ShortCase& c : {ShortCase{"", ""},
                               {"A", ""},
                               {"\r\n", ""},
                               {"A\r\n", "A"},
                               {"Done.\r\n", "Done."},
                               {std::string(200, 'x'), std::string(125, 'x')}}) {
        SCOPED_TRACE(c.Message);
        ScriptedMessages system;
        system.Message = c.Message;
        device::DiagnosticLog lines;
        EXPECT_EQ(device::DeviceLink(system, lines).SystemErrorText(0), c.Text);
    }
}

TEST_F(LogApiResultTest, EntryIsThreeLinesWithItsThirdSelected) {
    log.AddItem("before");
    log.SetListIndex(0);
    StateOf(link).LastOsError = EBADF;
    link.LogApiResult("CloseHandle");
    EXPECT_EQ(log.ListIndex(), 3);
    log.AddItem(" NumberOfBytesWritten = 0");
    EXPECT_EQ(log.ListIndex(), 3) << "plain lines do not move the selection";

    // Code 5000 has no message. The entry still has its three lines, the last one with nothing
    // behind the equals sign.
    StateOf(link).LastOsError = 5000;
    link.LogApiResult("WriteFile");
    EXPECT_EQ(LogLines(), Join({{"before"},
                                Entry("CloseHandle", "Bad file descriptor"),
                                {" NumberOfBytesWritten = 0"},
                                {"", "WriteFile", "  Result = "}}));
    EXPECT_EQ(log.ListIndex(), 7);
}

}  // namespace
}  // namespace qelt::testing
