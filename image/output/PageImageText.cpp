#include "image/output/PageImageText.h"

#include <cctype>

namespace qelt::image {

namespace {

int DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ReadPageImage(const std::string& contents, DisplayBuffer& buffer) {
    constexpr std::size_t Raw = ImageBytes;
    if (contents.size() == Raw) {
        for (std::size_t i = 0; i < Raw; ++i) buffer[i + 1] = static_cast<std::uint8_t>(contents[i]);
        return {};
    }
    DisplayBuffer read{};
    std::size_t digits = 0;
    for (const char ch : contents) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isspace(c)) continue;
        const int value = DigitValue(c);
        if (value < 0)
            return "is neither 1024 raw bytes nor 2048 hex digits (it has " + std::to_string(contents.size()) +
                   " bytes and other characters than hex digits and white space)";
        if (digits < 2 * Raw) {
            std::uint8_t& byte = read[digits / 2 + 1];
            byte = static_cast<std::uint8_t>(digits % 2 == 0 ? value << 4 : byte | value);
        }
        ++digits;
    }
    if (digits != 2 * Raw)
        return "is neither 1024 raw bytes nor 2048 hex digits (it has " + std::to_string(digits) + " hex digits)";
    buffer = read;
    return {};
}

}  // namespace qelt::image
