#include "device/DeviceLink.h"

namespace qelt::device {

DeviceLink::DeviceLink(platform::HidPlatform& platform, DiagnosticLog& lstResults)
    : platform_(platform), lstResults_(lstResults) {}

}  // namespace qelt::device
