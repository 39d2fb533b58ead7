// The Linux backend on a fake sysfs tree: enumeration, opening, attributes, capabilities, writing, handles.
#include "tests/platform/hidraw/FakeHidTree.h"

#include "platform/hidraw/HidrawPlatform.h"
#include "platform/hidraw/HidrawSurvey.h"
#include "protocol/ControllerProtocol.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace qelt::testing {
namespace {

using namespace platform;

// Calls the backend's Win32-shaped functions directly on a temporary tree and checks return values
// together with the errno codes that GetLastError gives. The fixture makes the backend on first
// use and offers helpers that open a node or walk an information set the way discovery does.
// Checks that must give up root or might hang run in a child process, where a nonzero exit code
// names the step that failed. The nodes are FIFOs, so a test can read back what was written, but
// only while a handle is still open.
constexpr std::uint32_t ReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr std::uint32_t ShareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;

class HidrawPlatformTest : public ::testing::Test {
protected:
    // The backend reads its roots when it is made, so the tree must exist first.
    HidPlatform& Hid() {
        if (!hid_) hid_ = CreateHidrawPlatform();
        return *hid_;
    }
    // With the default flags the handle is a blocking one; FILE_FLAG_OVERLAPPED makes it
    // non-blocking.
    Handle Open(const std::string& path, std::uint32_t flags = 0) {
        return Hid().CreateFileA(path.c_str(), ReadWrite, ShareBoth, nullptr, OPEN_EXISTING, flags, 0);
    }
    std::string LastErrorText() {
        char text[128] = {};
        Hid().FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, Hid().GetLastError(), 0, text, sizeof text, nullptr);
        return text;
    }
    // The paths of the interfaces a fresh information set holds, as discovery reads them.
    std::vector<std::string> EnumeratedPaths() {
        std::vector<std::string> paths;
        Guid guid;
        Hid().HidD_GetHidGuid(guid);
        const Handle set = Hid().SetupDiGetClassDevsA(guid, nullptr, 0, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        EXPECT_NE(set, InvalidHandleValue);
        // The loop has no upper bound: it ends at the first index the backend refuses, and ENODATA
        // tells the end of the list from a real failure.
        for (std::uint32_t i = 0;; ++i) {
            DeviceInterfaceData data;
            data.cbSize = sizeof data;
            if (!Hid().SetupDiEnumDeviceInterfaces(set, nullptr, guid, i, data)) {
                EXPECT_EQ(Hid().GetLastError(), std::uint32_t(ENODATA));
                break;
            }
            paths.push_back(DetailPath(set, data));
        }
        EXPECT_EQ(Hid().SetupDiDestroyDeviceInfoList(set), 1);
        return paths;
    }
    // Asks twice, as Win32 callers do: the call without a buffer fails with ENOBUFS but reports
    // the size needed, and the second call fills a buffer of that size.
    std::string DetailPath(Handle set, const DeviceInterfaceData& data) {
        std::uint32_t size = 0;
        EXPECT_EQ(Hid().SetupDiGetDeviceInterfaceDetailA(set, data, nullptr, 0, &size, nullptr), 0);
        EXPECT_EQ(Hid().GetLastError(), std::uint32_t(ENOBUFS));
        std::vector<std::uint8_t> detail(size, 0);
        // The buffer is zeroed and the header size fits in one byte, so setting the lowest byte
        // fills in the whole little-endian size field. The path starts after its 4 bytes.
        detail[0] = sizeof(DeviceInterfaceDetailHeader);
        EXPECT_EQ(Hid().SetupDiGetDeviceInterfaceDetailA(set, data, detail.data(), size, &size, nullptr), 1);
        return reinterpret_cast<const char*>(detail.data() + 4);
    }

    // Declared before hid_, so the backend is destroyed while the tree is still there.
    FakeHidTree tree;
    std::unique_ptr<HidPlatform> hid_;
};

TEST_F(HidrawPlatformTest, EnumeratesInNumericOrderSkippingOtherEntries) {
    // Sorted as text, hidraw10 would come before hidraw2; the expected order 1, 2, 10 holds only
    // if the numbers are compared.
    for (unsigned n : {10u, 2u, 1u}) tree.Add(Controller(n));
    // One entry has the prefix but no number, the next not even the prefix; neither may appear in
    // the set or end the enumeration early.
    std::filesystem::create_directory(tree.Sys() / "class/hidraw/hidrawX");
    std::filesystem::create_directory(tree.Sys() / "class/hidraw/other");

    EXPECT_EQ(EnumeratedPaths(), (std::vector<std::string>{tree.NodePath(1), tree.NodePath(2), tree.NodePath(10)}));
}

TEST_F(HidrawPlatformTest, InformationSetIsASnapshot) {
    tree.Add(Controller(0));
    Guid guid;
    Hid().HidD_GetHidGuid(guid);
    EXPECT_EQ(guid, HidInterfaceClassGuid);
    const Handle set = Hid().SetupDiGetClassDevsA(guid, nullptr, 0, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    // Added after the set was made but before it is first read, so a backend that scanned the
    // directory lazily would wrongly show it at index 1.
    tree.Add(Controller(1));

    DeviceInterfaceData data;
    data.cbSize = sizeof data;
    EXPECT_EQ(Hid().SetupDiEnumDeviceInterfaces(set, nullptr, guid, 0, data), 1);
    EXPECT_EQ(data.InterfaceClassGuid, HidInterfaceClassGuid);
    EXPECT_EQ(data.Flags, 1u);
    EXPECT_EQ(Hid().SetupDiEnumDeviceInterfaces(set, nullptr, guid, 1, data), 0) << "plugged after the set was made";
    EXPECT_EQ(Hid().GetLastError(), std::uint32_t(ENODATA));
    EXPECT_EQ(Hid().SetupDiDestroyDeviceInfoList(set), 1);
    EXPECT_EQ(EnumeratedPaths().size(), 2u) << "a new set sees it";
}

TEST_F(HidrawPlatformTest, NoHidrawClassMeansNoInterfaces) {
    // This remove takes only an empty directory, so no interface may be added before it.
    // EnumeratedPaths still expects a valid set: a missing class is an empty list and not an
    // error.
    std::filesystem::remove(tree.Sys() / "class/hidraw");
    EXPECT_TRUE(EnumeratedPaths().empty());
}

TEST_F(HidrawPlatformTest, AttributesComeFromUeventAndBcdDevice) {
    FakeInterface bluetooth = OtherDevice(1, 0x046D, 0xB010);
    // Without a bcdDevice file the call still succeeds and the version is 0.
    bluetooth.BcdDevice.reset();
    FakeInterface noId = Controller(2);
    noId.HidId.reset();
    FakeInterface badId = Controller(3);
    // Only two of the three colon-separated fields, so the ID is present but malformed: EBADMSG,
    // where a missing one gives ENODATA.
    badId.HidId = "0003:2007";
    FakeInterface odd = Controller(4);
    // The text is read as hexadecimal and the newline is ignored: "1a2b\n" becomes 0x1A2B.
    odd.BcdDevice = "1a2b\n";
    const struct {
        FakeInterface device;
        std::uint32_t error;
        std::uint16_t vendor, product, version;
    } cases[] = {
        {Controller(0), 0, protocol::TargetVendorId, protocol::TargetProductId, 0x0100},
        {bluetooth, 0, 0x046D, 0xB010, 0},
        {noId, ENODATA, 0xAAAA, 0xBBBB, 0xCCCC},  // the record stays as it was
        {badId, EBADMSG, 0xAAAA, 0xBBBB, 0xCCCC},
        {odd, 0, protocol::TargetVendorId, protocol::TargetProductId, 0x1A2B},
    };
    // The cases share one tree, so each needs its own interface number; a repeated one would
    // collide with the links and the node already made.
    for (const auto& c : cases) {
        const Handle h = Open(tree.Add(c.device));
        ASSERT_NE(h, InvalidHandleValue) << c.device.Number;
        // The markers 0xAAAA, 0xBBBB and 0xCCCC show whether a failed call wrote to the record.
        // The first value is Size, which must come back as 12 in every case.
        DeviceAttributes a{12, 0xAAAA, 0xBBBB, 0xCCCC};
        EXPECT_EQ(Hid().HidD_GetAttributes(h, a), c.error == 0 ? 1 : 0) << c.device.Number;
        EXPECT_EQ(Hid().GetLastError(), c.error) << c.device.Number;
        EXPECT_EQ(a.Size, 12u);
        EXPECT_EQ(a.VendorID, c.vendor) << c.device.Number;
        EXPECT_EQ(a.ProductID, c.product) << c.device.Number;
        EXPECT_EQ(a.VersionNumber, c.version) << c.device.Number;
        EXPECT_EQ(Hid().CloseHandle(h), 1);
    }
}

TEST_F(HidrawPlatformTest, NodeThatVanishedOrIsNoDeviceFailsToOpen) {
    const std::string gone = tree.Add(Controller(0));
    ASSERT_EQ(EnumeratedPaths().size(), 1u);
    // Only the node goes while its sysfs entry stays, like a device that vanishes between
    // enumeration and opening.
    std::filesystem::remove(gone);
    EXPECT_EQ(Open(gone), InvalidHandleValue);
    EXPECT_EQ(Hid().GetLastError(), std::uint32_t(ENOENT));
    EXPECT_EQ(LastErrorText(), "No such file or directory\r\n");

    FakeInterface folder = Controller(1);
    folder.NodeKind = FakeInterface::Node::Directory;
    const std::string path = tree.Add(folder);
    EXPECT_EQ(Open(path), InvalidHandleValue);
    EXPECT_EQ(Hid().GetLastError(), std::uint32_t(EISDIR));
    // The IDs in sysfs do match here, so the answer must rest on the error code: EISDIR is no lack
    // of rights.
    EXPECT_FALSE(Hid().OpenDeniedFor(path.c_str(), protocol::TargetVendorId, protocol::TargetProductId))
        << "refused, but not for want of rights";
}

// Root opens anything, so the checks run in a child that has given up root; the exit code says
// which check failed.
TEST_F(HidrawPlatformTest, PermissionDeniedIsToldApartForTheController) {
    const std::string path = tree.Add(Controller(0));
    const std::string other = tree.Add(OtherDevice(1, protocol::TargetVendorId, 0x1234));
    chmod(path.c_str(), 0);
    chmod(other.c_str(), 0);
    auto checks = [&]() -> int {
        // Group before user, since the right to change the group is lost with root. When the test
        // is not run as root this step is skipped, as mode 0 already keeps an ordinary user out.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        if (Open(path) != InvalidHandleValue) return 11;
        if (Hid().GetLastError() != EACCES) return 12;
        if (!Hid().OpenDeniedFor(path.c_str(), protocol::TargetVendorId, protocol::TargetProductId)) return 13;
        if (Hid().GetLastError() != EACCES) return 14;  // the hint reads files but keeps the code
        // The same refused node asked about with another product ID: the hint must compare the IDs
        // and not just the last error.
        if (Hid().OpenDeniedFor(path.c_str(), protocol::TargetVendorId, 0x1234)) return 15;
        if (Open(other) != InvalidHandleValue) return 16;
        // The reverse case: this node was refused too, but its own product ID is 0x1234 and not
        // the controller's.
        if (Hid().OpenDeniedFor(other.c_str(), protocol::TargetVendorId, protocol::TargetProductId)) return 17;
        return 0;
    };
    EXPECT_EXIT(_exit(checks()), ::testing::ExitedWithCode(0), "");
}

TEST_F(HidrawPlatformTest, WriteSendsExactlyTheReportToTheNode) {
    const std::string node = tree.Add(Controller(0));
    const Handle h = Open(node);
    ASSERT_NE(h, InvalidHandleValue);
    std::vector<std::uint8_t> report(33);
    // The largest value is 32 * 7 = 224, so nothing wraps and all 33 bytes differ.
    for (std::size_t i = 0; i < report.size(); ++i) report[i] = std::uint8_t(i * 7);
    // Starts at a value no write here can produce, so the backend has to set it itself.
    std::uint32_t written = 99;
    EXPECT_EQ(Hid().WriteFile(h, report.data(), 33, &written, nullptr), 1);
    EXPECT_EQ(written, 33u);
    EXPECT_EQ(Hid().GetLastError(), 0u);
    // A one-byte write must go out as one byte, neither padded to the report length nor refused.
    EXPECT_EQ(Hid().WriteFile(h, report.data(), 1, &written, nullptr), 1);
    EXPECT_EQ(written, 1u);

    std::vector<std::uint8_t> expected = report;
    expected.push_back(report[0]);
    // A FIFO keeps no message borders, so both writes come back as one run of 34 bytes. It is read
    // while the handle is open, since the bytes are lost after the last close.
    EXPECT_EQ(FakeHidTree::ReadBack(node), expected);
    EXPECT_EQ(Hid().CloseHandle(h), 1);
}

TEST_F(HidrawPlatformTest, HandlesAreCloseOnExecAndOverlappedOnesNonBlocking) {
    const std::string node = tree.Add(Controller(0));
    const Handle plain = Open(node);
    const Handle overlapped = Open(node, FILE_FLAG_OVERLAPPED);
    ASSERT_GT(plain, 2);
    ASSERT_GT(overlapped, 2);
    // The handle value is the descriptor number itself, which is why it can be passed to fcntl.
    EXPECT_EQ(fcntl(int(plain), F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDWR);
    EXPECT_EQ(fcntl(int(overlapped), F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDWR | O_NONBLOCK);
    EXPECT_TRUE(fcntl(int(plain), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(int(overlapped), F_GETFD) & FD_CLOEXEC);
}

TEST_F(HidrawPlatformTest, NeverTouchesDescriptorsItDidNotOpen) {
    const Handle device = Open(tree.Add(Controller(0)));
    ASSERT_NE(device, InvalidHandleValue);
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK), 0);
    // A real, writable descriptor of this process: a backend that passed any number straight to
    // the system would succeed on it, so only a record of its own handles can refuse it.
    const int stranger = pipeEnds[1];

    DeviceAttributes attributes{12};
    PreparsedDataHandle preparsed = 0;
    std::uint8_t byte = 0;
    std::uint32_t written = 0;
    // 0 is the number of stdin, so a backend that took the null handle for a descriptor would
    // close it here.
    for (const Handle h : {Handle(0), InvalidHandleValue, Handle(stranger)}) {
        EXPECT_EQ(Hid().CloseHandle(h), 0) << h;
        EXPECT_EQ(Hid().GetLastError(), std::uint32_t(EBADF)) << h;
        EXPECT_EQ(Hid().WriteFile(h, &byte, 1, &written, nullptr), 0) << h;
        EXPECT_EQ(Hid().GetLastError(), std::uint32_t(EBADF)) << h;
        EXPECT_EQ(Hid().HidD_GetAttributes(h, attributes), 0) << h;
        EXPECT_EQ(Hid().HidD_GetPreparsedData(h, preparsed), 0) << h;
        EXPECT_EQ(Hid().GetLastError(), std::uint32_t(EBADF)) << h;
    }
    EXPECT_NE(fcntl(0, F_GETFD), -1) << "stdin still open";
    EXPECT_NE(fcntl(stranger, F_GETFD), -1) << "the stranger's fd still open";
    char nothing;
    // The read end is non-blocking, so an empty pipe gives -1 at once instead of waiting for data.
    EXPECT_EQ(read(pipeEnds[0], &nothing, 1), -1) << "nothing written to the stranger";
    close(pipeEnds[0]);
    close(stranger);

    EXPECT_EQ(Hid().CloseHandle(device), 1);
    // The system may give the number to a new descriptor after the first close, so a second close
    // must be refused and not passed on.
    EXPECT_EQ(Hid().CloseHandle(device), 0) << "a handle is closed once";
    EXPECT_EQ(Hid().GetLastError(), std::uint32_t(EBADF));
}

TEST_F(HidrawPlatformTest, PreparsedDataGivesTheDescriptorsCapabilities) {
    const Handle h = Open(tree.Add(Controller(0)));
    PreparsedDataHandle preparsed = 0;
    ASSERT_EQ(Hid().HidD_GetPreparsedData(h, preparsed), 1);
    HidpCaps caps;
    EXPECT_EQ(Hid().HidP_GetCaps(preparsed, caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.UsagePage, 0xFF00);
    EXPECT_EQ(caps.Usage, 1);
    EXPECT_EQ(caps.InputReportByteLength, 33);
    // The descriptor declares 32 fields of 8 bits, which is 32 bytes, and the report ID byte makes
    // 33.
    EXPECT_EQ(caps.OutputReportByteLength, 33);
    EXPECT_EQ(caps.NumberInputValueCaps, 1);

    std::uint8_t records[2 * HidpValueCapsSize];
    // The buffer has room for two records and is filled with a marker, so both a write on failure
    // and a write past the first record would show.
    std::memset(records, 0xEE, sizeof records);
    std::uint16_t count = 0;
    // The count goes in as the number of records the buffer can take and comes back as the number
    // written. With 0 the call must fail and leave the buffer alone.
    EXPECT_EQ(Hid().HidP_GetValueCaps(HidP_Input, records, count, preparsed), HIDP_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records[0], 0xEE);
    count = 2;
    EXPECT_EQ(Hid().HidP_GetValueCaps(HidP_Input, records, count, preparsed), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(count, 1);
    // The fields are little-endian 16-bit values at fixed offsets: bytes 0x00 and 0xFF at 0 and 1
    // give 0xFF00.
    EXPECT_EQ(records[0] | records[1] << 8, 0xFF00) << "usage page";
    EXPECT_EQ(records[18] | records[19] << 8, 8) << "bit size";
    EXPECT_EQ(records[20] | records[21] << 8, 32) << "report count";
    EXPECT_EQ(records[HidpValueCapsSize], 0xEE) << "only one record written";

    EXPECT_EQ(Hid().HidD_FreePreparsedData(preparsed), 1);
    // A freed handle is dead for every later call: a second free fails with EBADF, and the HidP
    // functions, which return a status, report invalid preparsed data.
    EXPECT_EQ(Hid().HidD_FreePreparsedData(preparsed), 0);
    EXPECT_EQ(Hid().GetLastError(), std::uint32_t(EBADF));
    EXPECT_EQ(Hid().HidP_GetCaps(preparsed, caps), HIDP_STATUS_INVALID_PREPARSED_DATA);
    EXPECT_EQ(Hid().HidP_GetValueCaps(HidP_Input, records, count, preparsed), HIDP_STATUS_INVALID_PREPARSED_DATA);
    EXPECT_EQ(Hid().HidP_GetCaps(0, caps), HIDP_STATUS_INVALID_PREPARSED_DATA);
}

TEST_F(HidrawPlatformTest, UnusableDescriptorsFailPreparsedData) {
    FakeInterface missing = Controller(0);
    missing.Descriptor.reset();
    FakeInterface huge = Controller(1);
    // One byte more than the 4096 the kernel allows for a report descriptor, so it must be refused
    // for its size, before its content matters.
    huge.Descriptor = Bytes(4097, 0x34);
    FakeInterface broken = Controller(2);
    // Opens an application collection and never closes it, so the descriptor can be read but not
    // parsed.
    broken.Descriptor = Bytes{0xA1, 0x01};
    const struct {
        FakeInterface device;
        std::uint32_t error;
    } cases[] = {{missing, ENOENT}, {huge, EFBIG}, {broken, EBADMSG}};
    for (const auto& c : cases) {
        const Handle h = Open(tree.Add(c.device));
        PreparsedDataHandle preparsed = 0;
        EXPECT_EQ(Hid().HidD_GetPreparsedData(h, preparsed), 0) << c.device.Number;
        EXPECT_EQ(Hid().GetLastError(), c.error) << c.device.Number;
        EXPECT_EQ(preparsed, 0) << "no handle handed out";
    }
}

// A FIFO where sysfs has a file used to hold every reader forever; the child's alarm ends a hang.
TEST_F(HidrawPlatformTest, FifosInTheTreeAreReadWithoutWaiting) {
    // The names are relative to the HID device directory; bcdDevice belongs to the USB device, two
    // levels up. HidDir returns a resolved path, so the ".." steps climb the real tree and not the
    // class links.
    for (const char* file : {"uevent", "report_descriptor", "../../bcdDevice"}) {
        SCOPED_TRACE(file);
        // A new tree for each file, so only one of them is a FIFO at a time. Its constructor
        // points the root variables at itself, and the backend made in the child below reads
        // those.
        FakeHidTree fresh;
        const std::string node = fresh.Add(Controller(0));
        FakeHidTree::ReplaceByFifo(fresh.HidDir(0) / file);
        auto reads = [&]() -> int {
            // If a read blocks, SIGALRM kills the child, which is not an exit with code 0, so the
            // test fails instead of hanging.
            alarm(10);
            std::unique_ptr<HidPlatform> hid = CreateHidrawPlatform();
            const Handle h = hid->CreateFileA(node.c_str(), ReadWrite, ShareBoth, nullptr, OPEN_EXISTING, 0, 0);
            DeviceAttributes attributes{12};
            PreparsedDataHandle preparsed = 0;
            // The results are ignored on purpose: whether the calls succeed does not matter here,
            // only that they return.
            hid->HidD_GetAttributes(h, attributes);
            hid->HidD_GetPreparsedData(h, preparsed);
            hidraw::SurveyHidrawInterfaces(hidraw::RootsFromEnvironment());
            return 0;
        };
        EXPECT_EXIT(_exit(reads()), ::testing::ExitedWithCode(0), "");
    }
}

// The rest of a click fails at once after one write timed out, until the handle has been left alone.
TEST_F(HidrawPlatformTest, WritesToANodeThatTakesNothingGiveUpInTime) {
    const std::string node = tree.Add(Controller(0));
    // Keeps the FIFO full and is also the way to drain it later, as it is open for both reading
    // and writing.
    const int filler = FakeHidTree::FillFifo(node);
    auto writes = [&]() -> int {
        alarm(10);
        // The first value limits how long one write may wait, the second is the quiet time after a
        // timeout. Both are short enough to keep the whole run well inside the 10 second alarm.
        std::unique_ptr<HidPlatform> hid =
            CreateHidrawPlatform({std::chrono::milliseconds(50), std::chrono::seconds(1)});
        const Handle h = hid->CreateFileA(node.c_str(), ReadWrite, ShareBoth, nullptr, OPEN_EXISTING, 0, 0);
        const Bytes report(33, 0x5A);
        std::uint32_t written = 99;
        auto write = [&] { return hid->WriteFile(h, report.data(), 33, &written, nullptr); };
        if (write() != 0 || hid->GetLastError() != ETIMEDOUT || written != 0) return 1;
        char drained[4096];
        // The filler is non-blocking, so the loop ends with -1 once the FIFO is empty.
        while (read(filler, drained, sizeof drained) > 0) {}
        if (write() != 0 || hid->GetLastError() != ETIMEDOUT) return 2;  // room now, but within the quiet time
        if (read(filler, drained, sizeof drained) != -1) return 3;       // so nothing was written
        // Longer than the quiet time of 1 second, counted from the write just refused, so the next
        // write is tried for real.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        if (write() != 1 || written != 33 || hid->GetLastError() != 0) return 4;
        // The handle was opened without FILE_FLAG_OVERLAPPED, so it must still be blocking after a
        // timed-out write and a successful one.
        if ((fcntl(int(h), F_GETFL) & O_NONBLOCK) != 0) return 5;  // the handle is left as it was opened
        return 0;
    };
    EXPECT_EXIT(_exit(writes()), ::testing::ExitedWithCode(0), "");
    close(filler);
}

TEST_F(HidrawPlatformTest, EventIsAnEventfdCreatedSignalled) {
    // The third argument is the initial state: 1 asks for an event that is already signalled.
    const Handle event = Hid().CreateEventA(nullptr, 1, 1, "");
    ASSERT_GT(event, 2);
    EXPECT_EQ(Hid().GetLastError(), 0u);
    eventfd_t value = 0;
    // Reading takes the whole counter and resets it to 0; the value 1 is the initial signal.
    EXPECT_EQ(eventfd_read(int(event), &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(Hid().CloseHandle(event), 1);
}

}  // namespace
}  // namespace qelt::testing
