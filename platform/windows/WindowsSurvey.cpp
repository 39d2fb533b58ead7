/*
 * Lists the HID interfaces present on the system and gathers what each tells about itself without
 * exchanging reports with it. Survey walks the device set by index, InterfacePath turns each
 * member into a device path, and Summarize opens that path to fill in the summary. A detail that
 * cannot be read is left at its default and does not stop the walk; only a failure of the listing
 * itself is reported, as text in the survey.
 */
#include "platform/windows/WindowsSurvey.h"

#include "platform/windows/WindowsHeaders.h"
#include "platform/windows/WindowsRecords.h"
#include "support/windows/SystemText.h"

#include <optional>
#include <string>
#include <vector>

namespace qelt::platform {

namespace {

// No device path comes near this; a larger reported size is not a path to read.
constexpr DWORD MaxDetailSize = 64 * 1024;
// HID strings are at most 126 wide characters and their end.
constexpr ULONG ProductStringBytes = 127 * sizeof(wchar_t);

// Asks twice: the first call has no buffer and is expected to fail, but stores the size needed;
// the second reads the path. An empty result means that no path could be read.
std::string InterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data) {
    DWORD size = 0;
    ::SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr);
    // A size of 4 or less leaves no room for a path after cbSize; this also catches the 0 left
    // when no size was stored.
    if (size <= sizeof(DWORD) || size > MaxDetailSize) return {};
    // Whole records, so the buffer is aligned as the system expects of the detail record.
    std::vector<SP_DEVICE_INTERFACE_DETAIL_DATA_A> detail(size / sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) + 1);
    // Windows expects the size of the fixed record here, not of the buffer, which is passed
    // separately.
    detail[0].cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!::SetupDiGetDeviceInterfaceDetailA(set, &data, detail.data(), size, nullptr, nullptr)) return {};
    const char* path = detail[0].DevicePath;
    // The search for the end stays within the reported size: with a size of 104 and the path at
    // offset 4, at most 100 characters are read.
    return std::string(path, strnlen(path, size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath)));
}

// The product string in the system's ANSI code page, as the tool writes its other texts.
std::optional<std::string> ProductName(HANDLE device) {
    // One element more than the call may fill: it gets room for 127 of the 128, so the last stays
    // zero and the text always ends.
    wchar_t wide[ProductStringBytes / sizeof(wchar_t) + 1] = {};
    if (!::HidD_GetProductString(device, wide, ProductStringBytes)) return std::nullopt;
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The length counts the terminator, so 1 is an empty name and 0 a failed conversion; both
    // count as no name.
    if (length <= 1) return std::nullopt;
    std::string name(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, name.data(), length, nullptr, nullptr);
    // Drops the terminator that the conversion wrote: "abc" gives length 4 and ends up as 3
    // characters.
    name.resize(static_cast<std::size_t>(length) - 1);
    return name;
}

InterfaceSummary Summarize(std::string path) {
    InterfaceSummary s;
    s.Node = std::move(path);
    if (s.Node.empty()) return s;
    constexpr DWORD Share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Asking for no access rights still allows the queries below, even on devices that Windows
    // refuses to open for reading or writing.
    const HANDLE query = ::CreateFileA(s.Node.c_str(), 0, Share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (query != INVALID_HANDLE_VALUE) {
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (::HidD_GetAttributes(query, &attributes)) {
            s.Vendor = attributes.VendorID;
            s.Product = attributes.ProductID;
            s.Version = attributes.VersionNumber;
        }
        PHIDP_PREPARSED_DATA preparsed = nullptr;
        if (::HidD_GetPreparsedData(query, &preparsed)) {
            HIDP_CAPS caps{};
            if (::HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS) s.Caps = FromNative(caps);
            ::HidD_FreePreparsedData(preparsed);
        }
        s.Name = ProductName(query);
        ::CloseHandle(query);
    }
    // This second open only finds out whether reading and writing would be granted; the handle is
    // closed again unused.
    const HANDLE readWrite =
        ::CreateFileA(s.Node.c_str(), GENERIC_READ | GENERIC_WRITE, Share, nullptr, OPEN_EXISTING, 0, nullptr);
    s.Access = readWrite != INVALID_HANDLE_VALUE;
    if (s.Access) ::CloseHandle(readWrite);
    return s;
}

class WindowsLister final : public InterfaceLister {
public:
    InterfaceSurvey Survey() override {
        InterfaceSurvey survey;
        GUID guid{};
        ::HidD_GetHidGuid(&guid);
        const HDEVINFO set = ::SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE) {
            survey.ListingError = "cannot list the HID interfaces: " + support::windows::SystemText(::GetLastError());
            return survey;
        }
        for (DWORD member = 0;; ++member) {
            SP_DEVICE_INTERFACE_DATA data{};
            data.cbSize = sizeof data;
            if (!::SetupDiEnumDeviceInterfaces(set, nullptr, &guid, member, &data)) {
                // Running out of items is the normal end. Any other code is reported as an error,
                // and the interfaces found so far are kept.
                const DWORD error = ::GetLastError();
                if (error != ERROR_NO_MORE_ITEMS)
                    survey.ListingError =
                        "the list of HID interfaces ended early: " + support::windows::SystemText(error);
                break;
            }
            // A member whose path could not be read is still added, with an empty Node.
            survey.Interfaces.push_back(Summarize(InterfacePath(set, data)));
        }
        ::SetupDiDestroyDeviceInfoList(set);
        return survey;
    }
};

}  // namespace

std::unique_ptr<InterfaceLister> CreateWindowsLister() { return std::make_unique<WindowsLister>(); }

}  // namespace qelt::platform
