// The backend contract on the scripted test double and on the virtual controller.
#include "tests/platform/BackendContract.h"

#include "testing/simulated/SimulatedHid.h"
#include "platform/virtual/VirtualControllerPlatform.h"

namespace qelt::testing {
namespace {

struct SimulatedBackend {
    // Must stay above hid, whose initialiser reads it: members are initialised in the order they
    // are declared. The order of the paths is also that of the interfaces, as the contract
    // compares both.
    std::vector<std::string> Paths{"/dev/hidraw0", "/dev/hidraw1"};
    SimulatedHid hid{{Controller(Paths[0]), Other(Paths[1])}};
    HidPlatform& Hid() { return hid; }
    // Joins all reports into one run of bytes, so an empty result means that nothing was written.
    Bytes Written() {
        Bytes all;
        for (const auto& report : hid.Reports()) all.insert(all.end(), report.Bytes.begin(), report.Bytes.end());
        return all;
    }
    static SimulatedInterface Controller(std::string path) {
        SimulatedInterface controller = VirtualControllerInterface();
        controller.Path = std::move(path);
        return controller;
    }
    // A second device with ids other than the controller's, so that enumeration has more than one
    // member to walk.
    static SimulatedInterface Other(std::string path) {
        SimulatedInterface other;
        other.Path = std::move(path);
        other.VendorID = 0x046D;
        other.ProductID = 0xC077;
        return other;
    }
};

struct VirtualBackend {
    std::vector<std::string> Paths{VirtualControllerPath};
    VirtualControllerPlatform hid;
    HidPlatform& Hid() { return hid; }
    Bytes Written() {
        Bytes all;
        for (const auto& report : hid.Controller().ReportsReceived())
            all.insert(all.end(), report.begin(), report.end());
        return all;
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, BackendContract, SimulatedBackend);
INSTANTIATE_TYPED_TEST_SUITE_P(Virtual, BackendContract, VirtualBackend);

}  // namespace
}  // namespace qelt::testing
