// The readers of sysfs text: node names, uevent keys, HID_ID and bcdDevice.
#include "platform/hidraw/SysfsTree.h"
#include "protocol/ControllerProtocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qelt::testing {
namespace {

using namespace platform::hidraw;

// Nine digits fit a 32-bit unsigned whatever they are, ten may not. The ten-digit case is refused
// although its value, 1234567890, would still fit.
TEST(HidrawNumber, AcceptsOnlyHidrawFollowedByDigits) {
    const struct {
        const char* name;
        std::optional<unsigned> number;
    } cases[] = {
        {"hidraw0", 0u},
        {"hidraw10", 10u},
        {"hidraw123456789", 123456789u},
        {"hidraw", std::nullopt},
        {"hidraw1a", std::nullopt},
        {"hidraw-1", std::nullopt},
        {"xhidraw1", std::nullopt},
        {"hidraw1234567890", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HidrawNumber(c.name), c.number) << c.name;
}

// The result is either a hidraw name or empty: a trailing slash leaves an empty last part, and
// null is a last part that is no hidraw name.
TEST(HidrawNameOfNode, TakesTheLastPathPart) {
    EXPECT_EQ(HidrawNameOfNode("/dev/hidraw3"), "hidraw3");
    EXPECT_EQ(HidrawNameOfNode("hidraw12"), "hidraw12");
    EXPECT_EQ(HidrawNameOfNode("/dev/hidraw3/"), "");
    EXPECT_EQ(HidrawNameOfNode("/dev/null"), "");
}

// The sample is made of near misses: HID_IDX begins with HID_ID, HID_NAME holds a second equals
// sign in its value, and LAST has no newline to end it.
TEST(UeventValue, FindsWholeKeysOnTheirOwnLines) {
    const std::string uevent =
        "DRIVER=hid-generic\nHID_ID=0003:00002007:0000484F\nHID_NAME=Qelt = LCD\r\n"
        "HID_IDX=wrong\nEMPTY=\nLAST=no newline";
    EXPECT_EQ(UeventValue(uevent, "HID_ID"), "0003:00002007:0000484F");
    EXPECT_EQ(UeventValue(uevent, "HID_NAME"), "Qelt = LCD") << "value up to the line end, CR dropped";
    // A key without a value gives an empty string, a missing key gives nullopt, so a caller can
    // tell the two apart.
    EXPECT_EQ(UeventValue(uevent, "EMPTY"), "");
    EXPECT_EQ(UeventValue(uevent, "LAST"), "no newline");
    EXPECT_EQ(UeventValue(uevent, "HID"), std::nullopt) << "a key's prefix is not the key";
    EXPECT_EQ(UeventValue(uevent, "ID"), std::nullopt);
    EXPECT_EQ(UeventValue("", "HID_ID"), std::nullopt);
}

TEST(ParseHidId, ReadsBusVendorAndProduct) {
    const struct {
        const char* text;
        std::optional<HidId> id;
    } cases[] = {
        {"0003:00002007:0000484F", HidId{3, protocol::TargetVendorId, protocol::TargetProductId}},
        {"0005:0000046D:0000B010\n", HidId{5, 0x046D, 0xB010}},
        {"0003:0000abcd:0000ef01", HidId{3, 0xABCD, 0xEF01}},
        {"0003:00012007:0000484F", std::nullopt},  // vendor beyond 16 bits
        {"0003:2007", std::nullopt},
        {"0003::0000484F", std::nullopt},
        {"0003:0000200G:0000484F", std::nullopt},
        {"0003:000000002007:0000484F", std::nullopt},  // more than eight digits
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto id = ParseHidId(c.text);
        // Both sides must agree on presence before either is dereferenced: ASSERT leaves the test
        // on a mismatch, and the next line moves on when both are empty.
        ASSERT_EQ(id.has_value(), c.id.has_value()) << c.text;
        if (!id) continue;
        EXPECT_EQ(id->Bus, c.id->Bus) << c.text;
        EXPECT_EQ(id->Vendor, c.id->Vendor) << c.text;
        EXPECT_EQ(id->Product, c.id->Product) << c.text;
    }
}

// Digits are read as hex and one trailing newline is allowed, as sysfs ends its attributes with
// one. A fifth digit, as in 12345, makes the text invalid; it is not cut to four.
TEST(ParseBcdDevice, ReadsUpToFourHexDigits) {
    const struct {
        const char* text;
        std::optional<std::uint16_t> version;
    } cases[] = {
        {"0100\n", 0x0100}, {"1a2b\n", 0x1A2B},   {"ffff", 0xFFFF},          {"7", 0x7},
        {"", std::nullopt}, {"\n", std::nullopt}, {"12345\n", std::nullopt}, {"01x0\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseBcdDevice(c.text), c.version) << c.text;
}

}  // namespace
}  // namespace qelt::testing
