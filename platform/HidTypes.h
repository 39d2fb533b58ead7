// Records and constants that the HID platform calls exchange, laid out as this process's Windows records.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace qelt::platform {

// Handle values as the system hands them out; the invalid handle shows as FFFFFFFF in 32 bits.
using Handle = std::intptr_t;
constexpr Handle InvalidHandleValue = -1;

// Opaque reference to a device's parsed report descriptor.
using PreparsedDataHandle = std::intptr_t;

// The record sizes the system expects differ between 32-bit and 64-bit processes.
constexpr bool Is64BitProcess = sizeof(void*) == 8;

struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};
    friend bool operator==(const Guid&, const Guid&) = default;
};

// The standard HID interface class, 4D1E55B2-F16F-11CF-88CB-001111000030.
constexpr Guid HidInterfaceClassGuid{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

struct DeviceInterfaceData {  // SP_DEVICE_INTERFACE_DATA
    std::uint32_t cbSize = 0;
    Guid InterfaceClassGuid;
    std::uint32_t Flags = 0;
    std::uintptr_t Reserved = 0;
};
static_assert(sizeof(DeviceInterfaceData) == (Is64BitProcess ? 32 : 28));

// The fixed head of SP_DEVICE_INTERFACE_DETAIL_DATA_A. SetupAPI packs its records to one byte in a
// 32-bit process, which makes the head 5 bytes there and 8 in a 64-bit one.
struct AlignedDetailHeader {
    std::uint32_t cbSize = 0;
    char DevicePath[1] = {0};
};
#pragma pack(push, 1)
struct PackedDetailHeader {
    std::uint32_t cbSize = 0;
    char DevicePath[1] = {0};
};
#pragma pack(pop)
using DeviceInterfaceDetailHeader = std::conditional_t<Is64BitProcess, AlignedDetailHeader, PackedDetailHeader>;
static_assert(sizeof(DeviceInterfaceDetailHeader) == (Is64BitProcess ? 8 : 5));

struct DeviceAttributes {  // HIDD_ATTRIBUTES
    std::uint32_t Size = 0;
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
    std::uint16_t VersionNumber = 0;
};
static_assert(sizeof(DeviceAttributes) == 12);

struct SecurityAttributes {  // SECURITY_ATTRIBUTES
    std::uint32_t nLength = 0;
    void* lpSecurityDescriptor = nullptr;
    std::int32_t bInheritHandle = 0;
};
static_assert(sizeof(SecurityAttributes) == (Is64BitProcess ? 24 : 12));

struct Overlapped {  // OVERLAPPED
    std::uintptr_t Internal = 0;
    std::uintptr_t InternalHigh = 0;
    std::uint32_t Offset = 0;
    std::uint32_t OffsetHigh = 0;
    Handle hEvent = 0;
};
static_assert(sizeof(Overlapped) == (Is64BitProcess ? 32 : 20));

struct HidpCaps {  // HIDP_CAPS
    std::uint16_t Usage = 0;
    std::uint16_t UsagePage = 0;
    std::uint16_t InputReportByteLength = 0;
    std::uint16_t OutputReportByteLength = 0;
    std::uint16_t FeatureReportByteLength = 0;
    std::array<std::uint16_t, 17> Reserved{};
    std::uint16_t NumberLinkCollectionNodes = 0;
    std::uint16_t NumberInputButtonCaps = 0;
    std::uint16_t NumberInputValueCaps = 0;
    std::uint16_t NumberInputDataIndices = 0;
    std::uint16_t NumberOutputButtonCaps = 0;
    std::uint16_t NumberOutputValueCaps = 0;
    std::uint16_t NumberOutputDataIndices = 0;
    std::uint16_t NumberFeatureButtonCaps = 0;
    std::uint16_t NumberFeatureValueCaps = 0;
    std::uint16_t NumberFeatureDataIndices = 0;
};
static_assert(sizeof(HidpCaps) == 64);

// One HIDP_VALUE_CAPS record; its contents are never read by the tool.
constexpr std::size_t HidpValueCapsSize = 72;

// Report types of the HID parser calls.
enum HidpReportType : int { HidP_Input = 0, HidP_Output = 1, HidP_Feature = 2 };

// Arguments of the calls, by their Windows names.
constexpr std::uint32_t DIGCF_PRESENT = 0x02;
constexpr std::uint32_t DIGCF_DEVICEINTERFACE = 0x10;
constexpr std::uint32_t GENERIC_READ = 0x80000000u;
constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
constexpr std::uint32_t FILE_SHARE_READ = 0x1;
constexpr std::uint32_t FILE_SHARE_WRITE = 0x2;
constexpr std::uint32_t OPEN_EXISTING = 3;
constexpr std::uint32_t FILE_FLAG_OVERLAPPED = 0x40000000u;
constexpr std::uint32_t FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr std::uint32_t FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;

// Status codes of the HID parser calls (NTSTATUS values).
constexpr std::int32_t HIDP_STATUS_SUCCESS = 0x00110000;
constexpr std::int32_t HIDP_STATUS_INVALID_PREPARSED_DATA = static_cast<std::int32_t>(0xC0110001u);
constexpr std::int32_t HIDP_STATUS_BUFFER_TOO_SMALL = static_cast<std::int32_t>(0xC0110007u);

}  // namespace qelt::platform
