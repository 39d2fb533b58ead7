/*
 * Clicks the three controller buttons on a simulated HID backend and checks the reports, log lines
 * and slot selection that result. A click goes from ControllerCommands through the DeviceLink to
 * the backend, which records its calls and reports for the tests to read back. The link keeps the
 * found device and the last report payload between clicks, so the order of clicks within a test
 * matters. Each test starts with a fresh fixture, and thus with a zero payload and no device
 * searched for.
 */
#include "tests/commands/CommandsFixture.h"

#include <cctype>
#include <cerrno>
#include <functional>
#include <optional>

namespace qelt::testing {
namespace {

using ControllerPresent = CommandsFixture<PluggedHid>;
using NoController = CommandsFixture<platform::SimulatedHid>;

TEST_F(ControllerPresent, LcdAsFirstSendIsTheCommandThenTheImageInOrder) {
    buttons.Lcd();

    ASSERT_EQ(hid.Reports().size(), 33u);
    EXPECT_EQ(Report(0), Wire({0x2A, 0x31}));  // 0x00 0x2A 0x31 and 30 zeros
    // The image is counted from 1: block 0 is bytes 1 to 32 and block 31 is bytes 993 to 1024.
    // Element 0 holds the 0xEE marker and must not be sent.
    for (int b = 0; b < 32; ++b) EXPECT_EQ(Report(1 + b), Wire(BufferBytes(buffer, 1 + 32 * b, 32))) << "block " << b;
}

TEST_F(ControllerPresent, CommandAfterAnImageCarriesTheTailOfTheLastBlock) {
    buttons.ShowEprom();  // before any image the bytes behind the command are zero
    EXPECT_EQ(Report(0), Wire({0x2A, 0x33}));
    buttons.Lcd();

    // After an image, report byte k holds image byte 992 + k. A command overwrites report bytes 1
    // to 6 only, so bytes 7 to 32 still carry image bytes 999 to 1024, which are 26 bytes.
    const Bytes tail = BufferBytes(buffer, 999, 26);
    const std::vector<std::pair<const char*, std::function<void()>>> clicks = {
        {"LCD", [&] { buttons.Lcd(); }},
        {"Eprom",
         [&] {
             // Slot 7 is sent as 7 * 4 = 28, the fifth byte of the second head below.
             slotField.text = " 7";
             buttons.Eprom();
         }},
        {"Show Eprom", [&] { buttons.ShowEprom(); }},
    };
    const Bytes heads[] = {{0, 0x2A, 0x31, 0, 0, 0, 0}, {0, 0x2A, 0x32, 0, 28, 0, 0}, {0, 0x2A, 0x33, 0, 0, 0, 0}};
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        // Reports pile up over the whole test, so the count before the click is the index of that
        // click's command report.
        const std::size_t first = hid.Reports().size();
        clicks[i].second();
        ASSERT_GT(hid.Reports().size(), first) << clicks[i].first;
        Bytes expected = heads[i];
        expected.insert(expected.end(), tail.begin(), tail.end());  // report bytes 7..32
        EXPECT_EQ(Report(first), expected) << clicks[i].first;
    }
    // Three images have gone out by now, and these two elements are still zero.
    EXPECT_EQ(StateOf(link).ReportPayload[32], 0);
    EXPECT_EQ(StateOf(link).ReportPayload[33], 0);
}

TEST_F(ControllerPresent, ReportsPerClickAndOneSearchForTheRun) {
    buttons.Lcd();
    EXPECT_EQ(hid.Reports().size(), 33u);
    buttons.Eprom();
    EXPECT_EQ(hid.Reports().size(), 66u);
    buttons.ShowEprom();
    EXPECT_EQ(hid.Reports().size(), 67u);
    // The first click finds the device and the later ones reuse it, so the count stays at 1 over
    // 67 reports.
    EXPECT_EQ(Calls("SetupDiGetClassDevsA"), 1);
    EXPECT_TRUE(link.AllWritesComplete());
}

// One row of the slot table. The byte is the slot times 4, rounded with halves going to the even
// number, and must lie in 0 to 255: "2.5" gives 10, while " 64" gives 256 and is refused. A sent
// slot moves the selection on by one, from -1 to 0 as well; a refused one leaves it.
struct SlotCase {
    const char* text;
    int indexBefore;
    std::optional<int> slotByte;  // nullopt: out of range
    int indexAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SlotCase; without it a failure would not show the case in this readable form.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << '"' << c.text << "\" selected " << c.indexBefore; }

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class EpromSlot : public CommandsFixture<PluggedHid>, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(EpromSlot, SendsTheSlotByteAndMovesTheSelection) {
    const SlotCase& c = GetParam();
    slotField.text = c.text;
    slotField.index = c.indexBefore;

    const bool sent = buttons.Eprom();

    EXPECT_EQ(slotField.index, c.indexAfter);
    if (c.slotByte) {
        EXPECT_TRUE(sent);
        ASSERT_EQ(hid.Reports().size(), 33u);
        EXPECT_EQ(Report(0), Wire({0x2A, 0x32, 0, static_cast<std::uint8_t>(*c.slotByte)}));
        EXPECT_EQ(commands::SlotByte(c.text), std::optional<std::uint8_t>(*c.slotByte));
    } else {
        EXPECT_FALSE(sent);
        // The slot is checked before the link is used, so a refused slot leaves no call at all on
        // the backend.
        EXPECT_TRUE(hid.Calls().empty()) << "not even a search";
        EXPECT_EQ(commands::SlotByte(c.text), std::nullopt);
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines().back(), std::string("  Slot \"") + c.text +
                                          "\" is out of range: choose a slot from 0 to 63 (slot byte 0 to 255); "
                                          "nothing was sent.");
        EXPECT_EQ(log.ListIndex(), log.ListCount() - 1) << "the line is in view";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EpromSlot,
                         ::testing::Values(SlotCase{" 0", 0, 0, 1}, SlotCase{" 5", 5, 20, 6},
                                           SlotCase{" 63", 63, 252, 64}, SlotCase{" 64", 64, std::nullopt, 64},
                                           SlotCase{" 100", 100, std::nullopt, 100}, SlotCase{"2.5", -1, 10, 0},
                                           SlotCase{"0.125", -1, 0, 0},  // 0.5 goes to 0
                                           SlotCase{"0.375", -1, 2, 0},  // 1.5 goes to 2
                                           SlotCase{"0.625", -1, 2, 0},  // 2.5 goes to 2
                                           SlotCase{"63.75", -1, 255, 0},
                                           SlotCase{"63.875", -1, std::nullopt, -1},  // 255.5 goes to 256
                                           SlotCase{"-1", -1, std::nullopt, -1}, SlotCase{"letters", -1, 0, 0},
                                           SlotCase{"1e306", -1, std::nullopt, -1},   // overflows when scaled
                                           SlotCase{"1e400", -1, std::nullopt, -1}),  // too large to read
                         [](const ::testing::TestParamInfo<SlotCase>& test) {
                             // Test names must be unique and made of letters, digits and
                             // underscores. The index keeps them apart once other characters are
                             // replaced: "0.125" at index 6 becomes 6_0_125.
                             std::string name = std::to_string(test.index) + "_";
                             for (const char* c = test.param.text; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(NoController, EachButtonRunsOnlyTheSearchAndTheSelectionStays) {
    slotField.text = " 5";
    slotField.index = 5;
    const std::function<void()> clicks[] = {[&] { buttons.Lcd(); }, [&] { buttons.Eprom(); },
                                            [&] { buttons.ShowEprom(); }};
    int searches = 0;
    for (const auto& click : clicks) {
        click();
        EXPECT_EQ(Calls("SetupDiGetClassDevsA"), ++searches) << "one search per click, tried again each time";
        EXPECT_EQ(log.Lines().back(), " Device not found.");
    }
    EXPECT_EQ(Calls("WriteFile"), 0);
    // Without a device Eprom does not advance the selection, unlike the case where the device is
    // there but its writes fail.
    EXPECT_EQ(slotField.index, 5);
    EXPECT_EQ(slotField.text, " 5");
}

TEST_F(ControllerPresent, ShowEpromIsOneReportAndNeverAnImage) {
    buffer.fill(0);  // no picture opened
    buttons.ShowEprom();
    buttons.ShowEprom();
    ASSERT_EQ(hid.Reports().size(), 2u);
    EXPECT_EQ(Report(0), Wire({0x2A, 0x33}));
    EXPECT_EQ(Report(1), Wire({0x2A, 0x33}));
}

TEST_F(ControllerPresent, FailedWritesAreAllAttemptedAndEpromStillMovesOn) {
    // The interface is still found; only the writes to it fail.
    hid.Interfaces()[0].WriteError = EIO;
    slotField.text = " 5";
    slotField.index = 5;
    buttons.Eprom();
    // All 33 reports are tried, so one failure does not stop the rest. The selection moves from 5
    // to 6 all the same, and AllWritesComplete is what tells of the failure.
    EXPECT_EQ(Calls("WriteFile"), 33);
    EXPECT_EQ(slotField.index, 6);
    EXPECT_FALSE(link.AllWritesComplete());
}

}  // namespace
}  // namespace qelt::testing
