/*
 * Parses with std::from_chars, which skips no spaces and takes no plus sign, then checks the
 * range.
 */
#include "support/WholeNumber.h"

#include <charconv>

namespace qelt::support {

std::optional<int> ReadWholeNumber(std::string_view text, int low, int high) {
    // from_chars would read "-0" as 0, inside such a range.
    if (!text.empty() && text.front() == '-' && low >= 0) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || stop != end || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace qelt::support
