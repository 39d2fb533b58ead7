// A survey of the hidraw interfaces for listing them: identity and capabilities from sysfs, access by a probe.
#pragma once

#include "platform/InterfaceSurvey.h"
#include "platform/hidraw/SysfsTree.h"

#include <memory>

namespace qelt::platform::hidraw {

// Every hidrawN in numeric order. Sysfs is readable without privileges, so an interface that
// cannot be opened is still described.
InterfaceSurvey SurveyHidrawInterfaces(const HidrawRoots& roots);

}  // namespace qelt::platform::hidraw

namespace qelt::platform {

// The survey above, over the roots from QELT_SYSFS_ROOT and QELT_DEV_ROOT.
std::unique_ptr<InterfaceLister> CreateHidrawLister();

}  // namespace qelt::platform
