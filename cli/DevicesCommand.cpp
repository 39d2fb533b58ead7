// qelt devices: one tab-separated line per HID interface the selected backend sees.
#include "cli/Cli.h"

#include "platform/Backends.h"
#include "platform/hidraw/HidrawSurvey.h"
#include "protocol/ControllerProtocol.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qelt::cli {

namespace {

using namespace platform;
using hidraw::InterfaceSummary;

constexpr const char* Header =
    "node\tvendor\tproduct\tversion\tusage_page\tusage\tinput_length\toutput_length\tfeature_length\t"
    "access\tcontroller\tname";
constexpr std::uint32_t MaxDetailSize = 64 * 1024;

std::string Hex4(std::optional<std::uint16_t> value) {
    if (!value) return "-";
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned(*value));
    return text;
}

std::string Decimal(std::optional<std::uint16_t> value) { return value ? std::to_string(*value) : "-"; }

// A device's name is its own text: keep it on one line and in its column.
std::string Column(const std::optional<std::string>& text) {
    if (!text || text->empty()) return "-";
    std::string clean = *text;
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return clean;
}

std::string Row(const InterfaceSummary& s) {
    const bool controller = s.Vendor == protocol::TargetVendorId && s.Product == protocol::TargetProductId;
    const std::optional<HidpCaps>& caps = s.Caps;
    auto field = [&](std::uint16_t HidpCaps::*member) {
        return caps ? std::optional<std::uint16_t>((*caps).*member) : std::nullopt;
    };
    return Column(s.Node) + '\t' + Hex4(s.Vendor) + '\t' + Hex4(s.Product) + '\t' + Hex4(s.Version) + '\t' +
           Hex4(field(&HidpCaps::UsagePage)) + '\t' + Hex4(field(&HidpCaps::Usage)) + '\t' +
           Decimal(field(&HidpCaps::InputReportByteLength)) + '\t' +
           Decimal(field(&HidpCaps::OutputReportByteLength)) + '\t' +
           Decimal(field(&HidpCaps::FeatureReportByteLength)) + '\t' + (s.Access ? "yes" : "no") + '\t' +
           (controller ? "yes" : "no") + '\t' + Column(s.Name);
}

// The path of one enumerated interface, read as discovery reads it; empty when it cannot be had.
std::string InterfacePath(HidPlatform& hid, Handle set, const DeviceInterfaceData& data) {
    std::uint32_t size = 0;
    hid.SetupDiGetDeviceInterfaceDetailA(set, data, nullptr, 0, &size, nullptr);
    constexpr std::uint32_t header = sizeof(DeviceInterfaceDetailHeader::cbSize);
    if (size <= header || size > MaxDetailSize) return {};
    std::vector<std::uint8_t> detail(size, 0);
    detail[0] = sizeof(DeviceInterfaceDetailHeader);
    if (!hid.SetupDiGetDeviceInterfaceDetailA(set, data, detail.data(), size, &size, nullptr)) return {};
    const auto* path = reinterpret_cast<const char*>(detail.data() + header);
    return std::string(path, strnlen(path, detail.size() - header));
}

// A backend without sysfs (the virtual controller) is asked through the platform calls; an
// interface that does not open shows only its path.
std::vector<InterfaceSummary> SurveyThroughPlatform(HidPlatform& hid) {
    std::vector<InterfaceSummary> summaries;
    Guid guid;
    hid.HidD_GetHidGuid(guid);
    const Handle set = hid.SetupDiGetClassDevsA(guid, nullptr, 0, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == InvalidHandleValue) return summaries;
    for (std::uint32_t member = 0;; ++member) {
        DeviceInterfaceData data;
        data.cbSize = sizeof(DeviceInterfaceData);
        if (!hid.SetupDiEnumDeviceInterfaces(set, nullptr, guid, member, data)) break;
        InterfaceSummary s;
        s.Node = InterfacePath(hid, set, data);
        const Handle device = s.Node.empty() ? InvalidHandleValue
                                             : hid.CreateFileA(s.Node.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                               OPEN_EXISTING, 0, 0);
        s.Access = device != InvalidHandleValue;
        if (s.Access) {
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
        }
        summaries.push_back(std::move(s));
    }
    hid.SetupDiDestroyDeviceInfoList(set);
    return summaries;
}

}  // namespace

int RunDevices(const Args& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "qelt devices: takes no arguments, got '" << args.front() << "'\n\n" << UsageText();
        return ExitUsage;
    }
    const std::string backend = SelectedBackendName();
    std::vector<InterfaceSummary> summaries;
    if (backend == "hidraw") {
        const hidraw::HidrawRoots roots = hidraw::RootsFromEnvironment();
        hidraw::HidrawSurvey survey = hidraw::SurveyHidrawInterfaces(roots);
        if (survey.ListingError != 0)
            err << "qelt devices: cannot list " << roots.Sysfs << "/class/hidraw: "
                << std::strerror(survey.ListingError) << '\n';
        summaries = std::move(survey.Interfaces);
    } else {
        std::string error;
        std::unique_ptr<HidPlatform> hid = CreatePlatform(backend, error);
        if (!hid) {
            err << "qelt devices: " << error << '\n';
            return ExitUsage;
        }
        summaries = SurveyThroughPlatform(*hid);
    }
    out << Header << '\n';
    for (const InterfaceSummary& s : summaries) out << Row(s) << '\n';
    return ExitOk;
}

}  // namespace qelt::cli
