/*
 * Binds a link to the caller's platform and log, which must outlive it.
 */
#include "device/DeviceLink.h"

namespace qelt::device {

DeviceLink::DeviceLink(platform::HidPlatform& platform, DiagnosticLog& log)
    : platform_(platform), log_(log) {}

}  // namespace qelt::device
