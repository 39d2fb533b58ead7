#include "device/DeviceLink.h"

namespace qelt::device {

namespace {
constexpr int KeptLines = 300;
constexpr int TrimmedLines = 100;
}  // namespace

void DeviceLink::TidyLog() {
    log_.SetListIndex(log_.ListCount() - 1);
    if (log_.ListCount() <= KeptLines) return;
    // Each removal shifts the rest, so this takes every other line of the oldest 200 after the first;
    // the log moves only the lines in front of each, whatever its length.
    for (int index = 1; index <= TrimmedLines; ++index) log_.RemoveItem(index);
}

}  // namespace qelt::device
