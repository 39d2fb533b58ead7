/*
 * Turns numbers, handles and GUIDs into log text, with Hex as the base of the handle and GUID
 * forms.
 */
#include "device/LogFormat.h"

#include "support/HexText.h"

namespace qelt::device {

std::string Hex(std::uint32_t value) {
    std::string text;
    do {
        // Digits come out lowest first, so each goes in front: 0x1A gives A, then 1A.
        text.insert(text.begin(), support::HexDigit(value));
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
        support::AppendHexByte(text, byte);
        text += ' ';
    }
    return text;
}

}  // namespace qelt::device
