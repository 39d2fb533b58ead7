// The one reader of whole numbers typed by a user or found in a name.
#pragma once

#include <optional>
#include <string_view>

namespace qelt::support {

// `text` as a whole number from `low` to `high`: decimal digits and nothing else, with a minus sign
// before them only where the range holds negative numbers ("+1", " 1", "1.5", "0x3" are refused).
std::optional<int> ReadWholeNumber(std::string_view text, int low, int high);

}  // namespace qelt::support
