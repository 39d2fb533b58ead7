// Whole numbers and bar-separated lists as users type them.
#include "support/ListText.h"
#include "support/WholeNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

namespace qelt::support {
namespace {

// Runs two tables of cases against the text readers. ReadWholeNumber must accept the whole text as
// a decimal number within inclusive bounds or give nothing, while SplitList and ListIndex must
// treat exactly what stands between two bars as an item.
TEST(WholeNumber, OnlyDigitsWithinTheRange) {
    struct Case {
        const char* Text;
        int Low, High;
        std::optional<int> Read;
    };
    // Leading zeros are read as decimal: "007" gives 7, and "064" fails only because 64 is above
    // 63. The last two rows, one past INT_MAX and one past 64 bits, must give nothing instead of
    // wrapping.
    const Case cases[] = {
        {"0", 0, 63, 0},
        {"63", 0, 63, 63},
        {"064", 0, 63, std::nullopt},
        {"007", 0, 63, 7},
        {"-1", 0, 63, std::nullopt},
        {"-0", 0, 63, std::nullopt},
        {"-4", -10, 10, -4},
        {"-11", -10, 10, std::nullopt},
        {"+1", 0, 63, std::nullopt},
        {" 1", 0, 63, std::nullopt},
        {"1 ", 0, 63, std::nullopt},
        {"1.5", 0, 63, std::nullopt},
        {"0x3", 0, 63, std::nullopt},
        {"1e2", 0, 999, std::nullopt},
        {"", 0, 63, std::nullopt},
        {"-", -1, 1, std::nullopt},
        {"abc", 0, 63, std::nullopt},
        {"2147483647", 0, INT_MAX, INT_MAX},
        {"2147483648", 0, INT_MAX, std::nullopt},
        {"99999999999999999999", 0, INT_MAX, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadWholeNumber(c.Text, c.Low, c.High), c.Read) << '"' << c.Text << '"';
}

TEST(ListText, SplitsAtEveryBarAndFindsWholeItems) {
    // Three bars make four items, so "a||b|" keeps its empty ones, and an empty text is one empty
    // item.
    const std::pair<const char*, std::vector<std::string>> splits[] = {
        {"hex|bin|asm", {"hex", "bin", "asm"}}, {"one", {"one"}}, {"", {""}}, {"a||b|", {"a", "", "b", ""}}};
    for (const auto& [list, items] : splits) EXPECT_EQ(SplitList(list), items) << list;

    EXPECT_EQ(ListIndex("0|90|180|270", "180"), 2);
    EXPECT_EQ(ListIndex("0|90|180|270", "0"), 0);
    EXPECT_EQ(ListIndex("0|90|180|270", "18"), -1);  // a part of an item is no item
    EXPECT_EQ(ListIndex("0|90|180|270", "90|180"), -1);
    EXPECT_EQ(ListIndex("h|v", ""), -1);
}

}  // namespace
}  // namespace qelt::support
