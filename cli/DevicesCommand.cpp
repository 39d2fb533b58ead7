// qelt devices: one tab-separated line per HID interface the selected backend sees.
#include "cli/Cli.h"
#include "cli/Options.h"
#include "cli/UsageError.h"

#include "backends/Backends.h"
#include "platform/InterfaceSurvey.h"
#include "protocol/ControllerProtocol.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qelt::cli {

namespace {

using namespace platform;

// The names stand in the order in which Row joins its fields, twelve columns parted by eleven
// tabs; nothing else ties the two together, so a column added or moved here has to be added or
// moved in Row too.
constexpr const char* Header =
    "node\tvendor\tproduct\tversion\tusage_page\tusage\tinput_length\toutput_length\tfeature_length\t"
    "access\tcontroller\tname";

// A missing value prints as "-" and a real zero as 0000, so the two stay apart. Short values are
// padded: 0x7 gives 0007.
std::string Hex4(std::optional<std::uint16_t> value) {
    if (!value) return "-";
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned(*value));
    return text;
}

std::string Decimal(std::optional<std::uint16_t> value) { return value ? std::to_string(*value) : "-"; }

// A device's name is its own text: keep it on one line and in its column.
std::string Column(const std::optional<std::string>& text) {
    // An absent text and an empty one both print as "-", so no column is left empty for a reader
    // that splits on tabs.
    if (!text || text->empty()) return "-";
    std::string clean = *text;
    // The cast matters where char is signed: without it the bytes from 0x80 up, as in UTF-8 names,
    // would compare as negative and be blanked.
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return clean;
}

std::string Row(const InterfaceSummary& s) {
    const bool controller = s.Vendor == protocol::TargetVendorId && s.Product == protocol::TargetProductId;
    const std::optional<HidpCaps>& caps = s.Caps;
    // Picks one capability by member pointer. An interface without capabilities gives nullopt each
    // time, so its usage and length columns read "-".
    auto field = [&](std::uint16_t HidpCaps::*member) {
        return caps ? std::optional<std::uint16_t>((*caps).*member) : std::nullopt;
    };
    return Column(s.Node) + '\t' + Hex4(s.Vendor) + '\t' + Hex4(s.Product) + '\t' + Hex4(s.Version) + '\t' +
           Hex4(field(&HidpCaps::UsagePage)) + '\t' + Hex4(field(&HidpCaps::Usage)) + '\t' +
           Decimal(field(&HidpCaps::InputReportByteLength)) + '\t' + Decimal(field(&HidpCaps::OutputReportByteLength)) +
           '\t' + Decimal(field(&HidpCaps::FeatureReportByteLength)) + '\t' + (s.Access ? "yes" : "no") + '\t' +
           (controller ? "yes" : "no") + '\t' + Column(s.Name);
}

}  // namespace

int RunDevices(const Args& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    if (const std::string complaint = ParseArgs(args, CommandDevices, parsed); !complaint.empty()) {
        err << "qelt devices: " << complaint << "\n";
        return ExitUsage;
    }
    // Answered before a backend is made, so the help works even where none can be.
    if (parsed.Help) {
        out << CommandUsage(CommandDevices);
        return ExitOk;
    }
    if (!parsed.Words.empty()) {
        err << "qelt devices: takes no arguments, got '" << parsed.Words.front() << "'\n\n" << UsageText();
        return ExitUsage;
    }
    std::string error;
    std::unique_ptr<InterfaceLister> lister = backends::CreateLister(backends::SelectedBackendName(), error);
    if (!lister) {
        return UsageError("devices", error, err);
    }
    const InterfaceSurvey survey = lister->Survey();
    // Tested before the header goes out, so a failed listing leaves `out` empty. A survey that
    // finds no interface still prints the header and succeeds.
    if (!survey.ListingError.empty()) {
        err << "qelt devices: " << survey.ListingError << '\n';
        return ExitFailure;
    }
    out << Header << '\n';
    for (const InterfaceSummary& s : survey.Interfaces) out << Row(s) << '\n';
    return ExitOk;
}

}  // namespace qelt::cli
