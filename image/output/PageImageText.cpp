/*
 * Takes contents of exactly the wanted length as raw bytes, decodes anything else as hex text, and
 * passes bytes on to the caller only once the whole input has been accepted.
 */
#include "image/output/PageImageText.h"

#include <algorithm>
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

std::string ReadPageBytes(const std::string& contents, std::size_t count, std::vector<std::uint8_t>& bytes) {
    const std::string expected =
        "is neither " + std::to_string(count) + " raw bytes nor " + std::to_string(2 * count) + " hex digits (it has ";
    if (contents.size() == count) {
        bytes.assign(contents.begin(), contents.end());
        return {};
    }
    std::vector<std::uint8_t> read(count, 0);
    std::size_t digits = 0;
    for (const char ch : contents) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isspace(c)) continue;
        const int value = DigitValue(c);
        if (value < 0)
            return expected + std::to_string(contents.size()) +
                   " bytes and other characters than hex digits and white space)";
        // Digits beyond the last byte are counted but not stored, so the complaint can give the
        // full number. The first of a pair is the high half: for A5, 10 << 4 is 160, then 160 | 5
        // is 165.
        if (digits < 2 * count) {
            std::uint8_t& byte = read[digits / 2];
            byte = static_cast<std::uint8_t>(digits % 2 == 0 ? value << 4 : byte | value);
        }
        ++digits;
    }
    if (digits != 2 * count) return expected + std::to_string(digits) + " hex digits)";
    bytes = std::move(read);
    return {};
}

std::string ReadPageImage(const std::string& contents, DisplayBuffer& buffer) {
    std::vector<std::uint8_t> bytes;
    std::string complaint = ReadPageBytes(contents, ImageBytes, bytes);
    // The image starts at element 1; element 0 keeps its value.
    if (complaint.empty()) std::copy(bytes.begin(), bytes.end(), buffer.begin() + 1);
    return complaint;
}

}  // namespace qelt::image
