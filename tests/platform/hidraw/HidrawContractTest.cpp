// The backend contract on the hidraw backend over a fake sysfs tree.
#include "tests/platform/BackendContract.h"
#include "tests/platform/hidraw/FakeHidTree.h"

#include "platform/hidraw/HidrawPlatform.h"

#include <memory>

namespace qelt::testing {
namespace {

struct HidrawBackend {
    FakeHidTree tree;
    std::vector<std::string> Paths{tree.Add(Controller(0)), tree.Add(OtherDevice(1, 0x046D, 0xC077))};
    std::unique_ptr<HidPlatform> hid = CreateHidrawPlatform();  // after the tree, whose roots it reads
    HidPlatform& Hid() { return *hid; }
    Bytes Written() { return FakeHidTree::ReadBack(Paths[0]); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Hidraw, BackendContract, HidrawBackend);

}  // namespace
}  // namespace qelt::testing
