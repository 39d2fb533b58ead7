// Upper-case hexadecimal digits: the one digit table behind every hex text the tool writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qelt::support {

// The digit of the low four bits of `value`: 0-9, then A-F.
char HexDigit(unsigned value);

// A byte as exactly two upper-case digits: 0x0A gives "0A".
std::string HexByte(std::uint8_t value);
void AppendHexByte(std::string& text, std::uint8_t value);

// Every byte as two digits, nothing between them.
std::string HexBytes(std::string_view bytes);
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace qelt::support
