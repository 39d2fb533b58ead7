/*
 * Writes bytes as upper-case hexadecimal text, high digit first, with HexDigit supplying each
 * character.
 */
#include "support/HexText.h"

namespace qelt::support {

char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

void AppendHexByte(std::string& text, std::uint8_t value) {
    text += HexDigit(value >> 4u);
    // HexDigit masks off the high bits, so the whole byte can be passed: 0x3A gives '3' above and
    // 'A' here.
    text += HexDigit(value);
}

std::string HexByte(std::uint8_t value) { return {HexDigit(value >> 4u), HexDigit(value)}; }

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) AppendHexByte(text, byte);
    return text;
}

std::string HexBytes(std::string_view bytes) {
    return HexBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace qelt::support
