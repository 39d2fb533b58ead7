/*
 * Cuts a text at its bars into owned strings; the search splits the whole list, then compares
 * exactly, so the first of equal items wins.
 */
#include "support/ListText.h"

namespace qelt::support {

std::vector<std::string> SplitList(std::string_view list) {
    std::vector<std::string> items;
    for (std::size_t start = 0;;) {
        const std::size_t bar = list.find('|', start);
        // With no bar left, the rest is the last item: "a|" gives "a" and "".
        items.emplace_back(list.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) return items;
        start = bar + 1;
    }
}

int ListIndex(std::string_view list, std::string_view item) {
    const std::vector<std::string> items = SplitList(list);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return static_cast<int>(i);
    return -1;
}

}  // namespace qelt::support
