#include "device/DeviceLink.h"

#include <array>

namespace qelt::device {

namespace {
constexpr std::uint32_t MessageBufferSize = 128;
}  // namespace

void DeviceLink::LogApiResult(const std::string& name) {
    AddLine("");
    const std::string text = SystemErrorText(state_.LastOsError);
    AddLine(name);
    AddLine("  Result = " + text);
    log_.SetListIndex(log_.ListCount() - 1);
}

std::string DeviceLink::SystemErrorText(std::uint32_t code) {
    std::array<char, MessageBufferSize + 1> buffer{};
    const std::uint32_t n =
        platform_.FormatMessageA(platform::FORMAT_MESSAGE_FROM_SYSTEM | platform::FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, buffer.data(), MessageBufferSize, nullptr);
    KeepLastError();
    if (n < 3) return "";
    // Drops the CR LF that ends every system message; a count beyond the buffer cannot be trusted.
    const std::size_t length = n - 2 < MessageBufferSize ? n - 2 : MessageBufferSize;
    return std::string(buffer.data(), length);
}

}  // namespace qelt::device
