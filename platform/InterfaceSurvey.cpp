#include "platform/InterfaceSurvey.h"

#include <cstring>

namespace qelt::platform {

namespace {

// No device path comes near this; a larger reported size is a misbehaving backend.
constexpr std::uint32_t MaxDetailSize = 64 * 1024;

// The path of one enumerated interface, read as discovery reads it; empty when it cannot be had.
std::string InterfacePath(HidPlatform& hid, Handle set, const DeviceInterfaceData& data) {
    std::uint32_t size = 0;
    hid.SetupDiGetDeviceInterfaceDetailA(set, data, nullptr, 0, &size, nullptr);
    constexpr std::uint32_t Header = sizeof(DeviceInterfaceDetailHeader::cbSize);
    if (size <= Header || size > MaxDetailSize) return {};
    std::vector<std::uint8_t> detail(size, 0);
    detail[0] = sizeof(DeviceInterfaceDetailHeader);
    if (!hid.SetupDiGetDeviceInterfaceDetailA(set, data, detail.data(), size, &size, nullptr)) return {};
    const auto* path = reinterpret_cast<const char*>(detail.data() + Header);
    return std::string(path, strnlen(path, detail.size() - Header));
}

std::string LastErrorText(HidPlatform& hid) {
    char text[256] = {};
    // Must be read before FormatMessageA, which may store a code of its own.
    const std::uint32_t code = hid.GetLastError();
    std::uint32_t n = hid.FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                         text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
    // "No such device" arrives as 16 characters with CR LF and leaves here as 14; a code without
    // text 5 becomes "error 5".
    return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

InterfaceSummary Summarize(HidPlatform& hid, std::string path) {
    InterfaceSummary s;
    s.Node = std::move(path);
    const Handle device = s.Node.empty()
                              ? InvalidHandleValue
                              : hid.CreateFileA(s.Node.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, 0);
    s.Access = device != InvalidHandleValue;
    if (!s.Access) return s;
    DeviceAttributes attributes;
    attributes.Size = sizeof(DeviceAttributes);
    if (hid.HidD_GetAttributes(device, attributes)) {
        s.Vendor = attributes.VendorID;
        s.Product = attributes.ProductID;
        s.Version = attributes.VersionNumber;
    }
    PreparsedDataHandle preparsed = 0;
    if (hid.HidD_GetPreparsedData(device, preparsed)) {
        HidpCaps caps;
        if (hid.HidP_GetCaps(preparsed, caps) == HIDP_STATUS_SUCCESS) s.Caps = caps;
        hid.HidD_FreePreparsedData(preparsed);
    }
    hid.CloseHandle(device);
    return s;
}

class CallSurveyLister final : public InterfaceLister {
public:
    explicit CallSurveyLister(std::unique_ptr<HidPlatform> hid) : hid_(std::move(hid)) {}
    InterfaceSurvey Survey() override { return SurveyThroughCalls(*hid_); }

private:
    std::unique_ptr<HidPlatform> hid_;
};

}  // namespace

std::unique_ptr<InterfaceLister> ListerThroughCalls(std::unique_ptr<HidPlatform> hid) {
    return std::make_unique<CallSurveyLister>(std::move(hid));
}

InterfaceSurvey SurveyThroughCalls(HidPlatform& hid) {
    InterfaceSurvey survey;
    Guid guid;
    hid.HidD_GetHidGuid(guid);
    const Handle set = hid.SetupDiGetClassDevsA(guid, nullptr, 0, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == InvalidHandleValue) {
        survey.ListingError = "cannot list the HID interfaces: " + LastErrorText(hid);
        return survey;
    }
    for (std::uint32_t member = 0;; ++member) {
        DeviceInterfaceData data;
        data.cbSize = sizeof(DeviceInterfaceData);
        // The first refused index ends the walk: with three members in an emulated set, indexes 0
        // to 2 succeed and 3 fails.
        if (!hid.SetupDiEnumDeviceInterfaces(set, nullptr, guid, member, data)) break;
        survey.Interfaces.push_back(Summarize(hid, InterfacePath(hid, set, data)));
    }
    hid.SetupDiDestroyDeviceInfoList(set);
    return survey;
}

}  // namespace qelt::platform
