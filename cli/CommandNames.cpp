/*
 * Recognizes command words and, for a word that is none of them, builds a message that suggests
 * the nearest one by edit distance, if one is near enough.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace qelt::cli {

namespace {

constexpr std::string_view Commands[] = {"convert", "send", "render", "devices", "help", "--help", "-h", "--version"};

// Edits (insert, delete, replace, swap two neighbours) between two words.
std::size_t Distance(std::string_view a, std::string_view b) {
    // d[i][j] holds the edits between the first i letters of a and the first j of b; row and
    // column 0 stand for the empty prefix.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Counts "sned" for "send" as one edit instead of two.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

bool IsCommandName(const std::string& word) {
    return std::find(std::begin(Commands), std::end(Commands), word) != std::end(Commands);
}

std::string UnknownCommandText(const std::string& word) {
    std::string_view nearest;
    std::size_t best = 3;  // more edits than two is another word, not a slip
    for (std::string_view command : Commands) {
        const std::size_t edits = Distance(word, command);
        // Fewer than half the letters may differ: "convert" allows two edits, "help" one and "-h"
        // none. On a tie the earlier entry stays, since only a smaller count replaces it.
        if (edits < best && 2 * edits < command.size()) {
            best = edits;
            nearest = command;
        }
    }
    std::string text = "unknown command '" + word + "'";
    if (!nearest.empty()) return text + " (did you mean '" + std::string(nearest) + "'?)";
    return text + " (qelt --help lists the commands; a picture file opens in the window)";
}

}  // namespace qelt::cli
