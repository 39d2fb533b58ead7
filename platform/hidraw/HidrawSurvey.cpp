/*
 * Surveys hidraw interfaces by name, reading identity and report descriptor separately from
 * opening the device node. An interface whose node refuses to open can therefore still show its
 * IDs, name and capabilities. HidrawLister offers this survey with roots taken from the
 * environment.
 */
#include "platform/hidraw/HidrawSurvey.h"

#include "platform/hidraw/ReportDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace qelt::platform::hidraw {

namespace {

bool OpensReadWrite(const std::string& node) {
    // Non-blocking, so that a probe never waits on a node.
    const int fd = open(node.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    close(fd);
    return true;
}

class HidrawLister final : public InterfaceLister {
public:
    // The roots are read anew for each survey, so the lister keeps no state between calls.
    InterfaceSurvey Survey() override { return SurveyHidrawInterfaces(RootsFromEnvironment()); }
};

}  // namespace

InterfaceSurvey SurveyHidrawInterfaces(const HidrawRoots& roots) {
    InterfaceSurvey survey;
    const HidrawListing listing = ListHidrawNodes(roots);
    // The error is recorded without returning; the loop still covers whatever names the listing
    // holds.
    if (listing.Error != 0)
        survey.ListingError = "cannot list " + roots.Sysfs + "/class/hidraw: " + std::strerror(listing.Error);
    for (const std::string& name : listing.Names) {
        InterfaceSummary s;
        s.Node = NodePath(roots, name);
        const InterfaceIdentity identity = ReadInterfaceIdentity(roots, name);
        if (identity.Id) {
            s.Vendor = identity.Id->Vendor;
            s.Product = identity.Id->Product;
        }
        s.Version = identity.Version;
        s.Name = identity.Name;
        const FileBytes descriptor = ReadReportDescriptor(roots, name);
        if (descriptor.Error == 0) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(descriptor.Bytes.data());
            // An unreadable or unparsable descriptor leaves Caps empty and the interface stays in
            // the survey.
            if (auto parsed = ParseReportDescriptor({bytes, descriptor.Bytes.size()})) s.Caps = parsed->Caps;
        }
        // The probe's descriptor is closed at once, so Access tells only how the node answered at
        // that moment.
        s.Access = OpensReadWrite(s.Node);
        survey.Interfaces.push_back(std::move(s));
    }
    return survey;
}

}  // namespace qelt::platform::hidraw

namespace qelt::platform {

std::unique_ptr<InterfaceLister> CreateHidrawLister() { return std::make_unique<hidraw::HidrawLister>(); }

}  // namespace qelt::platform
