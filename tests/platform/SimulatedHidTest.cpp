#include "testing/simulated/SimulatedHid.h"
#include "protocol/ControllerProtocol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace qelt::platform {
namespace {

SimulatedInterface Device(std::string path, std::uint16_t vendor = protocol::TargetVendorId,
                          std::uint16_t product = protocol::TargetProductId) {
    SimulatedInterface device;
    device.Path = std::move(path);
    device.VendorID = vendor;
    device.ProductID = product;
    device.VersionNumber = 0x100;
    return device;
}

class SimulatedHidTest : public ::testing::Test {
protected:
    Handle Open(const std::string& path, std::uint32_t flags = 0) {
        return hid.CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, flags, 0);
    }
    Handle ClassSet() { return hid.SetupDiGetClassDevsA(HidInterfaceClassGuid, nullptr, 0, 0x12); }
    DeviceInterfaceData Member(Handle set, std::uint32_t index) {
        DeviceInterfaceData data;
        data.cbSize = sizeof(DeviceInterfaceData);
        EXPECT_EQ(hid.SetupDiEnumDeviceInterfaces(set, nullptr, HidInterfaceClassGuid, index, data), 1);
        return data;
    }
    std::uint32_t Error() const { return hid.GetLastError(); }

    // The order matters: tests script the controller as Interfaces()[1] and open it as
    // /dev/hidraw1.
    SimulatedHid hid{{Device("/dev/hidraw0", 0x046D, 0xC077), Device("/dev/hidraw1")}};
};

TEST_F(SimulatedHidTest, EnumerationSkipsInterfacesOfAnotherClassAndCountsItsCalls) {
    SimulatedInterface otherClass = Device("/dev/other");
    otherClass.InterfaceClassGuid.Data1 = 1;
    // Placed at the front so that an enumeration that did not skip it would give three members
    // instead of two.
    hid.Interfaces().insert(hid.Interfaces().begin(), otherClass);
    const Handle set = ClassSet();

    DeviceInterfaceData data;
    data.cbSize = sizeof(DeviceInterfaceData);
    std::vector<std::int32_t> results;
    for (std::uint32_t index = 0; index < 3; ++index)
        results.push_back(hid.SetupDiEnumDeviceInterfaces(set, nullptr, HidInterfaceClassGuid, index, data));
    // The two HID interfaces are found and index 2 fails. The failed call counts as well, hence 3
    // calls.
    EXPECT_EQ(results, (std::vector<std::int32_t>{1, 1, 0}));
    EXPECT_EQ(hid.EnumerationCalls(), 3);
    EXPECT_EQ(hid.Calls().front(), "SetupDiGetClassDevsA");

    // From here on, asking for a class set fails with the scripted code.
    hid.ClassDevsError = EIO;
    EXPECT_EQ(ClassSet(), InvalidHandleValue);
    EXPECT_EQ(Error(), std::uint32_t(EIO));
}

TEST_F(SimulatedHidTest, ScriptedDetailFailures) {
    const Handle set = ClassSet();
    const DeviceInterfaceData data = Member(set, 1);
    // A value the double would not store by itself, so an untouched size can be recognised.
    std::uint32_t required = 5;
    hid.Interfaces()[1].SizeQueryStoresNothing = true;
    EXPECT_EQ(hid.SetupDiGetDeviceInterfaceDetailA(set, data, nullptr, 0, &required, nullptr), 0);
    EXPECT_EQ(Error(), std::uint32_t(EIO));
    EXPECT_EQ(required, 5u);
    // Putting in a fresh interface drops the earlier scripting, so that the next field acts alone.
    hid.Interfaces()[1] = Device("/dev/hidraw1");
    // The size query now reports 3, less than the four bytes of the record's own size field.
    hid.Interfaces()[1].ReportedDetailSize = 3;
    EXPECT_EQ(hid.SetupDiGetDeviceInterfaceDetailA(set, data, nullptr, 0, &required, nullptr), 0);
    EXPECT_EQ(required, 3u);

    hid.Interfaces()[1].DetailReadError = EPERM;
    std::vector<std::uint8_t> detail(64, 0xEE);
    // Writes the header size as a 32-bit number, lowest byte first, over the marker bytes. With a
    // valid header and ample room, the failure can only come from DetailReadError.
    detail[0] = sizeof(DeviceInterfaceDetailHeader), detail[1] = detail[2] = detail[3] = 0;
    EXPECT_EQ(hid.SetupDiGetDeviceInterfaceDetailA(set, data, detail.data(), 64, &required, nullptr), 0);
    EXPECT_EQ(Error(), std::uint32_t(EPERM));
    EXPECT_EQ(detail[4], 0xEE);
}

TEST_F(SimulatedHidTest, HandlesComeFromOneSeriesAndSecondClosesAreCounted) {
    // Handles count from 0x100, events and preparsed data in the same series.
    const Handle device = Open("/dev/hidraw1");
    const Handle event = hid.CreateEventA(nullptr, 1, 1, "");
    EXPECT_EQ(device, 0x100);
    EXPECT_EQ(event, 0x101);
    EXPECT_EQ(hid.OpenHandles(), 1) << "events are not device handles";
    ASSERT_EQ(hid.CloseHandle(device), 1);

    // A handle closed before, the zero handle, and 0x102, which was never given out. All three
    // fail, but just the first raises the count of second closes.
    for (const Handle foreign : {device, Handle(0), event + 1}) EXPECT_EQ(hid.CloseHandle(foreign), 0) << foreign;
    EXPECT_EQ(hid.CloseOfClosedHandle(), 1) << "only the handle once open counts as a second close";
    EXPECT_TRUE(hid.Reports().empty());
}

TEST_F(SimulatedHidTest, SuccessfulCallsStoreZeroAndParserCallsLeaveTheCodeAlone) {
    const Handle device = Open("/dev/hidraw1");
    PreparsedDataHandle preparsed = 0;
    ASSERT_EQ(hid.HidD_GetPreparsedData(device, preparsed), 1);
    EXPECT_EQ(Error(), 0u);
    EXPECT_EQ(hid.LivePreparsedData(), 1);

    EXPECT_EQ(Open("/dev/missing"), InvalidHandleValue);  // stores ENOENT
    HidpCaps caps;
    EXPECT_EQ(hid.HidP_GetCaps(preparsed, caps), HIDP_STATUS_SUCCESS);
    // A handle that was never given out. Neither this failure nor the success before it replaces
    // the ENOENT stored by the failed open.
    EXPECT_EQ(hid.HidP_GetCaps(preparsed + 1000, caps), HIDP_STATUS_INVALID_PREPARSED_DATA);
    EXPECT_EQ(Error(), std::uint32_t(ENOENT));

    DeviceAttributes attributes;
    EXPECT_EQ(hid.HidD_GetAttributes(device, attributes), 1);
    EXPECT_EQ(Error(), 0u);
    EXPECT_EQ(attributes.ProductID, protocol::TargetProductId);
    EXPECT_EQ(hid.HidD_FreePreparsedData(preparsed), 1);
    EXPECT_EQ(hid.LivePreparsedData(), 0);
    // Freeing a second time fails, and the live count had already returned to zero.
    EXPECT_EQ(hid.HidD_FreePreparsedData(preparsed), 0);
}

TEST_F(SimulatedHidTest, ValueCapsGiveAtMostWhatWasAskedFor) {
    hid.Interfaces()[1].InputValueCapRecords = 3;
    const Handle device = Open("/dev/hidraw1");
    PreparsedDataHandle preparsed = 0;
    ASSERT_EQ(hid.HidD_GetPreparsedData(device, preparsed), 1);

    struct CapsCase {
        HidpReportType Type;
        std::uint16_t Asked;
        std::uint16_t Given;
        std::int32_t Status;
    };
    // With three records present, asking for 14 gives 3, and asking for 2 gives 2 with the status
    // that says there are more. The output type has none, which is still a success.
    for (const CapsCase& c : {CapsCase{HidP_Input, 14, 3, HIDP_STATUS_SUCCESS},
                              {HidP_Input, 2, 2, HIDP_STATUS_BUFFER_TOO_SMALL},
                              {HidP_Output, 14, 0, HIDP_STATUS_SUCCESS}}) {
        SCOPED_TRACE(c.Asked);
        std::vector<std::uint8_t> buffer(14 * HidpValueCapsSize + 1, 0xEE);
        std::uint16_t count = c.Asked;
        EXPECT_EQ(hid.HidP_GetValueCaps(c.Type, buffer.data(), count, preparsed), c.Status);
        EXPECT_EQ(count, c.Given);
        const std::size_t filled = std::size_t(c.Given) * HidpValueCapsSize;
        // The double fills its records with zeros, so every byte of those given must have changed
        // from the marker.
        EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + filled, 0), long(filled));
        EXPECT_EQ(buffer[filled], 0xEE) << "nothing written past the records given";
    }
}

TEST_F(SimulatedHidTest, WritesAreKeptAndHandedToTheHook) {
    std::vector<std::vector<std::uint8_t>> hooked;
    hid.OnReport = [&](const std::string& path, std::span<const std::uint8_t> bytes) {
        EXPECT_EQ(path, "/dev/hidraw1");
        // Copies the bytes, as the span is merely a view that need not outlive the hook.
        hooked.emplace_back(bytes.begin(), bytes.end());
    };
    const Handle device = Open("/dev/hidraw1");
    const std::uint8_t report[4] = {0, 0x2A, 0x31, 7};
    std::uint32_t written = 0;

    EXPECT_EQ(hid.WriteFile(device, report, 4, &written, nullptr), 1);
    EXPECT_EQ(written, 4u);
    // The call still succeeds but takes the first two bytes, so a caller can notice the loss
    // through the written count alone.
    hid.Interfaces()[1].ShortWrite = 2;
    EXPECT_EQ(hid.WriteFile(device, report, 4, &written, nullptr), 1);
    EXPECT_EQ(written, 2u);
    // ShortWrite is still set, but the error wins: the count becomes 0, and the report reaches
    // neither the hook nor the list.
    hid.Interfaces()[1].WriteError = EPIPE;
    EXPECT_EQ(hid.WriteFile(device, report, 4, &written, nullptr), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(Error(), std::uint32_t(EPIPE));

    // Three writes, two reports: the full one and the shortened one.
    const std::vector<std::vector<std::uint8_t>> expected = {{0, 0x2A, 0x31, 7}, {0, 0x2A}};
    EXPECT_EQ(hooked, expected);
    ASSERT_EQ(hid.Reports().size(), 2u);
    EXPECT_EQ(hid.Reports()[1].Bytes, expected[1]);

    // An overlapped handle needs an overlapped record.
    const Handle overlapped = Open("/dev/hidraw1", FILE_FLAG_OVERLAPPED);
    // Takes the scripted error away, so that the missing overlapped record is the one reason left
    // to fail.
    hid.Interfaces()[1].WriteError = 0;
    EXPECT_EQ(hid.WriteFile(overlapped, report, 4, &written, nullptr), 0);
    EXPECT_EQ(Error(), std::uint32_t(EINVAL));
}

TEST_F(SimulatedHidTest, OpenDeniedOnlyForARefusedInterfaceWithThoseIds) {
    struct DeniedCase {
        const char* Name;
        std::uint32_t OpenError;
        std::uint16_t Vendor, Product;
        bool Denied;
    };
    for (const DeniedCase& c :
         {DeniedCase{"refused", EACCES, protocol::TargetVendorId, protocol::TargetProductId, true},
          {"not permitted", EPERM, protocol::TargetVendorId, protocol::TargetProductId, true},
          {"busy", EBUSY, protocol::TargetVendorId, protocol::TargetProductId, false},
          {"other ids", EACCES, protocol::TargetVendorId, 0x0001, false}}) {
        SCOPED_TRACE(c.Name);
        hid.Interfaces()[1].OpenError = c.OpenError;
        EXPECT_EQ(Open("/dev/hidraw1"), InvalidHandleValue);
        const std::uint32_t before = Error();
        EXPECT_EQ(hid.OpenDeniedFor("/dev/hidraw1", c.Vendor, c.Product), c.Denied);
        EXPECT_EQ(Error(), before);
    }
    // The last open decides.
    hid.Interfaces()[1].OpenError = 0;
    EXPECT_NE(Open("/dev/hidraw1"), InvalidHandleValue);
    EXPECT_FALSE(hid.OpenDeniedFor("/dev/hidraw1", protocol::TargetVendorId, protocol::TargetProductId));
}

}  // namespace
}  // namespace qelt::platform
