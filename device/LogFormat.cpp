#include "device/LogFormat.h"

namespace qelt::device {

namespace {
constexpr char Digits[] = "0123456789ABCDEF";
}

std::string Hex(std::uint32_t value) {
    std::string text;
    do {
        text.insert(text.begin(), Digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::string HandleHex(platform::Handle handle) {
    return Hex(static_cast<std::uint32_t>(static_cast<std::uintptr_t>(handle)));
}

std::string Decimal(std::int64_t value) { return std::to_string(value); }

std::string GuidText(const platform::Guid& guid) {
    std::string text = Hex(guid.Data1) + "-" + Hex(guid.Data2) + "-" + Hex(guid.Data3) + "-";
    for (std::uint8_t byte : guid.Data4) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
        text += ' ';
    }
    return text;
}

}  // namespace qelt::device
