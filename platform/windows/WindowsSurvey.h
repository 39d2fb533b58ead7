// A survey of the HID interfaces for listing them: identity and capabilities through a query-only open, access by a read-write probe.
#pragma once

#include "platform/InterfaceSurvey.h"

#include <memory>

namespace qelt::platform {

// Windows describes an interface to a handle opened without read or write access, which it grants
// even for the keyboards and mice it keeps to itself; whether the interface opens for reading and
// writing, as discovery opens it, is probed apart.
std::unique_ptr<InterfaceLister> CreateWindowsLister();

}  // namespace qelt::platform
