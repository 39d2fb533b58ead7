// The device link over the Linux backend on a fake sysfs tree: finding the controller and sending to it.
#include "tests/platform/hidraw/FakeHidTree.h"

#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "testing/device/DeviceLinkProbe.h"
#include "platform/hidraw/HidrawPlatform.h"
#include "protocol/ControllerProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace qelt::testing {
namespace {

// Drives a DeviceLink through the hidraw backend against a temporary sysfs and /dev, and checks
// which interface it settles on, what reaches the node, what it logs and how many descriptors stay
// open. Each test fills the tree first and then calls Link(), which makes the backend and the link
// on first use. Most expectations compare exact log lines, so a change in the wording or leading
// spaces of the log breaks them.
class HidrawDiscoveryTest : public ::testing::Test {
protected:
    device::DeviceLink& Link() {
        if (!link_) {
            hid_ = platform::CreateHidrawPlatform();
            link_ = std::make_unique<device::DeviceLink>(*hid_, log_);
        }
        return *link_;
    }
    std::vector<std::string> Lines() const { return log_.Lines(); }
    // Only whole lines match: "CloseHandle" does not count "CloseHandle (HIDHandle)", and leading
    // spaces matter.
    int Count(const std::string& line) const {
        const std::vector<std::string> lines = Lines();
        return int(std::count(lines.begin(), lines.end(), line));
    }
    bool Mentions(const std::string& text) const {
        const std::vector<std::string> lines = Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    FakeHidTree tree;
    // Taken before any backend exists, so a later count minus this one is what the link holds
    // open. The directory iterator's own descriptor is in both counts and cancels out.
    const int baseline = OpenDescriptorCount();
    device::DiagnosticLog log_;
    std::unique_ptr<platform::HidPlatform> hid_;
    // Declared last so that it is destroyed first, while the backend and the log it was built on
    // still exist.
    std::unique_ptr<device::DeviceLink> link_;
};

TEST_F(HidrawDiscoveryTest, FindsTheControllerBehindTwoOtherInterfacesAndSendsToIt) {
    tree.Add(OtherDevice(0, 0x046D, 0xC077));
    tree.Add(OtherDevice(1, protocol::TargetVendorId, 0x1234));
    const std::string controller = tree.Add(Controller(2));
    const std::string second = tree.Add(Controller(3));

    std::array<std::uint8_t, protocol::ImageBlockBytes> block{};
    // The bytes all differ, so a shifted or reordered block would show in the comparison below.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::uint8_t(0x40 + i);
    Link().SendBlock(block);

    ASSERT_TRUE(Link().Found());
    const device::DeviceState& s = StateOf(Link());
    EXPECT_EQ(s.DevicePath, controller);
    EXPECT_EQ(s.DeviceCaps.OutputReportByteLength, 33);
    EXPECT_EQ(s.DeviceCaps.UsagePage, 0xFF00);
    EXPECT_EQ(Count("CloseHandle"), 2) << "both other interfaces closed";
    EXPECT_EQ(Count("  Output Report Byte Length: 33"), 1);
    EXPECT_EQ(Count(" NumberOfBytesWritten = 33"), 1);
    EXPECT_FALSE(Mentions(second)) << "nothing enumerated past the first controller";
    EXPECT_EQ(OpenDescriptorCount(), baseline + 3) << "the device, its read handle and the event";

    // The leading 0 is the report ID; with the block it makes the 33 bytes logged as written.
    std::vector<std::uint8_t> expected{0};
    expected.insert(expected.end(), block.begin(), block.end());
    // Must come before the handles are closed: a FIFO drops its unread bytes once nobody holds it
    // open.
    EXPECT_EQ(FakeHidTree::ReadBack(controller), expected);

    Link().CloseDeviceHandles();
    EXPECT_EQ(Count("CloseHandle (HIDHandle)"), 1);
    EXPECT_EQ(OpenDescriptorCount(), baseline + 1) << "the event ends with the process";
}

TEST_F(HidrawDiscoveryTest, MismatchesAreClosedAndTheSearchEndsEmpty) {
    tree.Add(OtherDevice(0, protocol::TargetVendorId, 0x1234));
    // The first interface has only the right vendor and this one only the right product, so a
    // search that compared a single ID would accept one of them.
    tree.Add(OtherDevice(1, 0x1234, protocol::TargetProductId));

    EXPECT_FALSE(Link().FindTheHid());
    EXPECT_EQ(Count("CloseHandle"), 2);
    EXPECT_EQ(Lines().back(), " Device not found.");
    EXPECT_FALSE(Link().AccessDenied());
    EXPECT_EQ(OpenDescriptorCount(), baseline);
}

TEST_F(HidrawDiscoveryTest, NodeThatCannotBeOpenedIsPassedOver) {
    FakeInterface folder = Controller(0);
    folder.NodeKind = FakeInterface::Node::Directory;
    tree.Add(folder);
    FakeInterface vanished = Controller(1);
    vanished.NodeKind = FakeInterface::Node::Missing;
    tree.Add(vanished);
    const std::string controller = tree.Add(Controller(2));

    EXPECT_TRUE(Link().FindTheHid());
    EXPECT_EQ(StateOf(Link()).DevicePath, controller);
    EXPECT_EQ(Count("  Result = Is a directory"), 1);
    EXPECT_EQ(Count("  Result = No such file or directory"), 1);
    EXPECT_EQ(Count("  Returned handle: FFFFFFFFh"), 2);
    // Two failed opens times two calls on the invalid handle make 4.
    EXPECT_EQ(Count("  Result = Bad file descriptor"), 4) << "attributes and close of each failed open";
    EXPECT_FALSE(Link().AccessDenied());
}

// Root opens anything; the search runs in a child that has given up root.
TEST_F(HidrawDiscoveryTest, ControllerWithoutAccessRightsEndsWithTheHint) {
    const std::string controller = tree.Add(Controller(0));
    chmod(controller.c_str(), 0);
    auto search = [&]() -> int {
        // The group goes first, because a process that has given up its root user may no longer
        // change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        if (Link().FindTheHid()) return 11;
        if (!Link().AccessDenied()) return 12;
        if (Count("  Result = Permission denied") != 1) return 13;
        if (Lines().back().find("README section \"Device access\"") == std::string::npos) return 14;
        return 0;
    };
    // The link is first built inside the child, so its log and state exist only there; the exit
    // code, 10 to 14, is all that comes back and tells which check failed.
    EXPECT_EXIT(_exit(search()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qelt::testing
