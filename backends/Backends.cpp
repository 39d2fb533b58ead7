#include "backends/Backends.h"

#include "platform/hidraw/HidrawPlatform.h"
#include "platform/hidraw/HidrawSurvey.h"
#include "platform/virtual/VirtualControllerPlatform.h"
#include "support/Environment.h"

namespace qelt::backends {

namespace {

std::string UnknownBackend(std::string_view name) {
    return "unknown HID backend \"" + std::string(name) + "\" in QELT_HID: use \"hidraw\" or \"virtual\"";
}

// A backend without a description of its own is surveyed through its platform calls.
class ListerThroughCalls final : public platform::InterfaceLister {
public:
    explicit ListerThroughCalls(std::unique_ptr<platform::HidPlatform> hid) : hid_(std::move(hid)) {}
    platform::InterfaceSurvey Survey() override { return platform::SurveyThroughCalls(*hid_); }

private:
    std::unique_ptr<platform::HidPlatform> hid_;
};

}  // namespace

std::string SelectedBackendName() {
    return support::EnvironmentText("QELT_HID", "hidraw");
}

std::unique_ptr<platform::HidPlatform> CreatePlatform(std::string_view name, std::string& error) {
    if (name == "hidraw") return platform::CreateHidrawPlatform();
    if (name == "virtual") return platform::CreateVirtualControllerPlatform();
    error = UnknownBackend(name);
    return nullptr;
}

std::unique_ptr<platform::InterfaceLister> CreateLister(std::string_view name, std::string& error) {
    if (name == "hidraw") return platform::CreateHidrawLister();
    if (name == "virtual") return std::make_unique<ListerThroughCalls>(platform::CreateVirtualControllerPlatform());
    error = UnknownBackend(name);
    return nullptr;
}

}  // namespace qelt::backends
