// What the device link relies on from every backend: enumeration, the two-step detail call, handles,
// capabilities, writing and error texts. Each backend's test instantiates it with a Backend that
// holds the controller (and, where it can have one, a second device after it): Paths, Hid(), Written().
#pragma once

#include "platform/HidPlatform.h"
#include "protocol/ControllerProtocol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qelt::testing {

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

// The fixture holds its backend by value, so a test starts with a fresh one. Paths must list the
// devices in the order of enumeration, with the controller first. The tests reach these members
// through this->, because the base class depends on the template parameter.
template <typename Backend>
class BackendContract : public ::testing::Test {
protected:
    HidPlatform& Hid() { return backend.Hid(); }
    // The code stored by the latest call that stores one, so a test must read it before making
    // another such call.
    std::uint32_t Error() { return Hid().GetLastError(); }
    const std::string& ControllerPath() const { return backend.Paths[0]; }
    // The caller owns the set and gives it back with SetupDiDestroyDeviceInfoList.
    Handle ClassSet() {
        return Hid().SetupDiGetClassDevsA(HidInterfaceClassGuid, nullptr, 0, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    }
    Handle Open(const std::string& path, std::uint32_t flags = 0) {
        return Hid().CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, flags, 0);
    }
    // Reads a member's path in two steps: a call without a buffer for the size, then a call with a
    // buffer of that size. A failed read gives an empty string, which then shows up as a mismatch
    // in the caller's list of paths.
    std::string DetailPath(Handle set, const DeviceInterfaceData& data) {
        std::uint32_t size = 0;
        Hid().SetupDiGetDeviceInterfaceDetailA(set, data, nullptr, 0, &size, nullptr);
        std::vector<std::uint8_t> detail(size, 0);
        // The record starts with its 32-bit header size. Setting the lowest byte is enough, as the
        // others are zero and the value is small.
        detail[0] = sizeof(DeviceInterfaceDetailHeader);
        if (!Hid().SetupDiGetDeviceInterfaceDetailA(set, data, detail.data(), size, &size, nullptr)) return "";
        // The path begins right after the four size bytes, even where padding makes the header
        // structure larger than that.
        return reinterpret_cast<const char*>(detail.data() + 4);
    }

    Backend backend;
};

TYPED_TEST_SUITE_P(BackendContract);

TYPED_TEST_P(BackendContract, EnumerationWalksTheMembersInOrderThenFailsWithNoData) {
    Guid guid;
    this->Hid().HidD_GetHidGuid(guid);
    EXPECT_EQ(guid, HidInterfaceClassGuid);
    EXPECT_EQ(this->Error(), 0u);
    const Handle set = this->ClassSet();
    ASSERT_NE(set, InvalidHandleValue);

    std::vector<std::string> paths;
    DeviceInterfaceData data;
    // The record must state its size before the call, or enumeration refuses it, as the wrong size
    // below shows.
    data.cbSize = sizeof data;
    // Runs until the first failure. The check for ENODATA after it tells the proper end from any
    // other error, and comparing the paths catches a walk that ended early.
    for (std::uint32_t i = 0; this->Hid().SetupDiEnumDeviceInterfaces(set, nullptr, guid, i, data); ++i) {
        EXPECT_EQ(data.InterfaceClassGuid, HidInterfaceClassGuid);
        EXPECT_EQ(data.Flags, 1u);
        paths.push_back(this->DetailPath(set, data));
    }
    EXPECT_EQ(this->Error(), std::uint32_t(ENODATA));
    EXPECT_EQ(paths, this->backend.Paths);

    Guid other = guid;
    // Flipping one bit is enough to make it another class.
    other.Data1 ^= 1;
    EXPECT_EQ(this->Hid().SetupDiEnumDeviceInterfaces(set, nullptr, other, 0, data), 0) << "another class";
    data.cbSize = Is64BitProcess ? 28 : 32;  // the other process width's record is refused
    EXPECT_EQ(this->Hid().SetupDiEnumDeviceInterfaces(set, nullptr, guid, 0, data), 0);
    EXPECT_EQ(this->Error(), std::uint32_t(EINVAL));

    EXPECT_EQ(this->Hid().SetupDiDestroyDeviceInfoList(set), 1);
    EXPECT_EQ(this->Hid().SetupDiDestroyDeviceInfoList(set), 0);
    EXPECT_EQ(this->Error(), std::uint32_t(EBADF));
    // Restores the right size, so that the next failure can come from the destroyed set and not
    // from the record.
    data.cbSize = sizeof data;
    EXPECT_EQ(this->Hid().SetupDiEnumDeviceInterfaces(set, nullptr, guid, 0, data), 0) << "a destroyed set";
    EXPECT_EQ(this->Error(), std::uint32_t(EBADF));
    EXPECT_EQ(this->Hid().SetupDiGetClassDevsA(guid, nullptr, 0, DIGCF_PRESENT), InvalidHandleValue)
        << "only the interface form is known";
}

TYPED_TEST_P(BackendContract, DetailCallTellsItsSizeThenFillsOnlyARecordThatFits) {
    const Handle set = this->ClassSet();
    DeviceInterfaceData data;
    data.cbSize = sizeof data;
    ASSERT_EQ(this->Hid().SetupDiEnumDeviceInterfaces(set, nullptr, HidInterfaceClassGuid, 0, data), 1);
    const std::string& path = this->ControllerPath();
    const std::uint32_t needed = std::uint32_t(4 + path.size() + 1);

    std::uint32_t size = 0;
    EXPECT_EQ(this->Hid().SetupDiGetDeviceInterfaceDetailA(set, data, nullptr, 0, &size, nullptr), 0);
    EXPECT_EQ(this->Error(), std::uint32_t(ENOBUFS)) << "the size query fails as too small";
    EXPECT_EQ(size, needed);
    EXPECT_EQ(this->Hid().SetupDiGetDeviceInterfaceDetailA(set, data, nullptr, 8, &size, nullptr), 0);
    EXPECT_EQ(this->Error(), std::uint32_t(EINVAL)) << "a size without a buffer";

    struct ReadCase {
        std::uint32_t CbSize;
        std::uint32_t Size;
        std::uint32_t Error;
    };
    // The header size of this process's layout is taken, the other width's is refused.
    const std::uint32_t header = Is64BitProcess ? 8 : 5, other = Is64BitProcess ? 5 : 8;
    for (const ReadCase& c : {ReadCase{header, needed, 0},
                              {header, needed + 20, 0},
                              {other, needed, EINVAL},
                              {header, needed - 1, ENOBUFS},
                              {header, 3, EINVAL}}) {
        SCOPED_TRACE(std::to_string(c.CbSize) + "/" + std::to_string(c.Size));
        std::vector<std::uint8_t> detail(needed + 21, 0xEE);
        std::memcpy(detail.data(), &c.CbSize, 4);
        EXPECT_EQ(this->Hid().SetupDiGetDeviceInterfaceDetailA(set, data, detail.data(), c.Size, &size, nullptr),
                  c.Error == 0 ? 1 : 0);
        EXPECT_EQ(this->Error(), c.Error);
        if (c.Error == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(detail.data() + 4)), path);
            EXPECT_EQ(detail[needed], 0xEE) << "not a byte beyond the path";
        } else {
            EXPECT_EQ(detail[4], 0xEE) << "nothing written into a record that does not fit";
        }
    }
    EXPECT_EQ(this->Hid().SetupDiDestroyDeviceInfoList(set), 1);
}

TYPED_TEST_P(BackendContract, HandlesItDidNotGiveFailWithoutTouchingTheRecords) {
    const Handle device = this->Open(this->ControllerPath());
    ASSERT_NE(device, InvalidHandleValue);
    EXPECT_EQ(this->Hid().CloseHandle(device), 1);
    EXPECT_EQ(this->Error(), 0u);

    // The closed device handle was valid a moment ago, so this also covers use after closing,
    // beside the zero and the invalid handle.
    for (const Handle foreign : {device, Handle(0), InvalidHandleValue}) {
        SCOPED_TRACE(foreign);
        // The records start with values no call here would give, so that any write into them
        // shows.
        DeviceAttributes attributes{12, 1, 2, 3};
        PreparsedDataHandle preparsed = 7;
        std::uint32_t written = 99;
        const std::uint8_t report[2] = {0, 1};
        EXPECT_EQ(this->Hid().HidD_GetAttributes(foreign, attributes), 0);
        EXPECT_EQ(attributes.VendorID, 1);
        EXPECT_EQ(this->Hid().HidD_GetPreparsedData(foreign, preparsed), 0);
        EXPECT_EQ(preparsed, 7);
        EXPECT_EQ(this->Hid().WriteFile(foreign, report, 2, &written, nullptr), 0);
        EXPECT_EQ(written, 99u);
        EXPECT_EQ(this->Hid().CloseHandle(foreign), 0);
        // This checks the code of the last call, CloseHandle; the calls before it are judged by
        // their results.
        EXPECT_EQ(this->Error(), std::uint32_t(EBADF));
    }
    EXPECT_TRUE(this->backend.Written().empty());
    EXPECT_EQ(this->Open(this->ControllerPath() + "-missing"), InvalidHandleValue);
    EXPECT_EQ(this->Error(), std::uint32_t(ENOENT));
}

TYPED_TEST_P(BackendContract, ControllerShowsItsIdentityAndCapabilities) {
    const Handle device = this->Open(this->ControllerPath());
    DeviceAttributes attributes{12};
    ASSERT_EQ(this->Hid().HidD_GetAttributes(device, attributes), 1);
    EXPECT_EQ(this->Error(), 0u);
    EXPECT_EQ(attributes.VendorID, protocol::TargetVendorId);
    EXPECT_EQ(attributes.ProductID, protocol::TargetProductId);
    EXPECT_EQ(attributes.VersionNumber, 0x0100);

    PreparsedDataHandle preparsed = 0;
    ASSERT_EQ(this->Hid().HidD_GetPreparsedData(device, preparsed), 1);
    EXPECT_EQ(this->Open(this->ControllerPath() + "-missing"), InvalidHandleValue);  // stores ENOENT
    HidpCaps caps;
    EXPECT_EQ(this->Hid().HidP_GetCaps(preparsed, caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(this->Error(), std::uint32_t(ENOENT)) << "parser calls leave the code alone";
    EXPECT_EQ(caps.UsagePage, 0xFF00);
    EXPECT_EQ(caps.Usage, 1);
    EXPECT_EQ(caps.InputReportByteLength, protocol::ReportLength);
    EXPECT_EQ(caps.OutputReportByteLength, protocol::ReportLength);
    EXPECT_EQ(caps.NumberInputValueCaps, 1);

    struct CapsCase {
        HidpReportType Type;
        std::uint16_t Asked;
        std::uint16_t Given;
        std::int32_t Status;
    };
    for (const CapsCase& c : {CapsCase{HidP_Input, 14, 1, HIDP_STATUS_SUCCESS},
                              {HidP_Input, 0, 0, HIDP_STATUS_BUFFER_TOO_SMALL},
                              {HidP_Feature, 14, 0, HIDP_STATUS_SUCCESS}}) {
        SCOPED_TRACE(c.Asked);
        // Room for 14 records and one more byte, so the marker behind the given records can be
        // read even if all 14 were filled.
        std::vector<std::uint8_t> records(14 * HidpValueCapsSize + 1, 0xEE);
        std::uint16_t count = c.Asked;
        EXPECT_EQ(this->Hid().HidP_GetValueCaps(c.Type, records.data(), count, preparsed), c.Status);
        EXPECT_EQ(count, c.Given);
        EXPECT_EQ(records[std::size_t(c.Given) * HidpValueCapsSize], 0xEE) << "nothing past the records given";
    }

    EXPECT_EQ(this->Hid().HidD_FreePreparsedData(preparsed), 1);
    EXPECT_EQ(this->Hid().HidD_FreePreparsedData(preparsed), 0);
    EXPECT_EQ(this->Error(), std::uint32_t(EBADF));
    // Parser calls report through their own status and not through the stored error code.
    EXPECT_EQ(this->Hid().HidP_GetCaps(preparsed, caps), HIDP_STATUS_INVALID_PREPARSED_DATA);
    std::uint16_t count = 1;
    // The handle is already freed, so its status must come back although the buffer is null and
    // the count is 1.
    EXPECT_EQ(this->Hid().HidP_GetValueCaps(HidP_Input, nullptr, count, preparsed), HIDP_STATUS_INVALID_PREPARSED_DATA);
    EXPECT_EQ(this->Hid().CloseHandle(device), 1);
}

TYPED_TEST_P(BackendContract, WritesReachTheControllerWhole) {
    const Handle device = this->Open(this->ControllerPath());
    Bytes report(protocol::ReportLength);
    // Multiples of 7 modulo 256 do not repeat within 256 bytes, so a lost, doubled or shifted byte
    // changes the comparison.
    for (std::size_t i = 0; i < report.size(); ++i) report[i] = std::uint8_t(i * 7);
    std::uint32_t written = 99;
    EXPECT_EQ(this->Hid().WriteFile(device, report.data(), std::uint32_t(report.size()), &written, nullptr), 1);
    EXPECT_EQ(this->Error(), 0u);
    EXPECT_EQ(written, report.size());
    EXPECT_EQ(this->backend.Written(), report);

    // Events are closed through the same call as devices, so their handles must be neither zero
    // nor the invalid value.
    const Handle event = this->Hid().CreateEventA(nullptr, 1, 1, "");
    EXPECT_NE(event, 0);
    EXPECT_NE(event, InvalidHandleValue);
    EXPECT_EQ(this->Hid().CloseHandle(event), 1);
    EXPECT_EQ(this->Hid().CloseHandle(device), 1);
}

TYPED_TEST_P(BackendContract, FormatMessageGivesTheSystemTextWithItsLineEnd) {
    char buffer[129] = {};
    // The result counts characters without the closing zero: 17 for the words and 2 for the line
    // end.
    EXPECT_EQ(this->Hid().FormatMessageA(0x1200, nullptr, EACCES, 0, buffer, 128, nullptr), 19u);
    EXPECT_STREQ(buffer, "Permission denied\r\n");
    EXPECT_EQ(this->Error(), 0u);
    // Room for 8 holds 7 characters and the closing zero.
    EXPECT_EQ(this->Hid().FormatMessageA(0x1200, nullptr, EACCES, 0, buffer, 8, nullptr), 7u) << "cut to the room";
    EXPECT_STREQ(buffer, "Permiss");
    EXPECT_EQ(this->Hid().FormatMessageA(0x1200, nullptr, 5000, 0, buffer, 128, nullptr), 0u);
    EXPECT_EQ(this->Error(), std::uint32_t(ENOENT));
    // This flag alone names no source for the text, which is an invalid argument and not an
    // unknown message.
    EXPECT_EQ(this->Hid().FormatMessageA(FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, EACCES, 0, buffer, 128, nullptr), 0u);
    EXPECT_EQ(this->Error(), std::uint32_t(EINVAL));
}

REGISTER_TYPED_TEST_SUITE_P(BackendContract, EnumerationWalksTheMembersInOrderThenFailsWithNoData,
                            DetailCallTellsItsSizeThenFillsOnlyARecordThatFits,
                            HandlesItDidNotGiveFailWithoutTouchingTheRecords, ControllerShowsItsIdentityAndCapabilities,
                            WritesReachTheControllerWhole, FormatMessageGivesTheSystemTextWithItsLineEnd);

}  // namespace qelt::testing
