// Lists written as one text, "hex|bin|asm": split into their items, or searched for one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qelt::support {

// Every item between the bars, empty ones included: "a||b" is three items, "" is one.
std::vector<std::string> SplitList(std::string_view list);

// The position of `item` among the list's items, or -1.
int ListIndex(std::string_view list, std::string_view item);

}  // namespace qelt::support
