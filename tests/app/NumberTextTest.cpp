/*
 * Pins down how text becomes a number and how a number becomes text. Reading takes the longest
 * number at the start, gives 0 when there is none, and gives no value only when the number is too
 * large for a double. Writing puts a blank where a minus sign would stand. The last test joins the
 * two directions and demands the same value back.
 */
#include "app/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using qelt::NumberToText;
using qelt::TextToNumber;

namespace {

struct TextCase {
    // A std::string rather than a char pointer, so that one case can hold a zero byte in the
    // middle.
    std::string text;
    double expected;
};

// Blanks, tabs and line feeds vanish even between digits, so " 1 0" reads as 10. An exponent
// without digits is dropped and the number before it stands: "1e+" reads as 1.
const TextCase kReadCases[] = {
    {" 63", 63},
    {"2.5", 2.5},
    {"-1", -1},
    {"+5", 5},
    {"1e3", 1000},
    {"1E3", 1000},
    {"1.5e1", 15},
    {"1E-2", 0.01},
    {"abc", 0},
    {"12abc", 12},
    {"", 0},
    {" 1 0", 10},
    {"\t1\n2 ", 12},
    {"1 e 3", 1000},
    {"1\r0", 1},  // only blanks, tabs and line feeds are removed
    {"7965,19410", 7965},
    {"1,5", 1},
    {"1.2.3", 1.2},
    {".5", 0.5},
    {"5.", 5},
    {"-", 0},
    {"+", 0},
    {".", 0},
    {"-.e5", 0},
    {"1e", 1},
    {"1e+", 1},
    {"2E-x", 2},
    {"&H10", 0},
    {"0x10", 0},
    {"--1", 0},
    {"-0", 0},
    {"1e-400", 0},
    {"-1e-400", 0},
    {std::string("7\0 8", 4), 7},
    {"  -120 ", -120},
};

TEST(TextToNumberTest, ReadsTheLeadingNumber) {
    for (const auto& c : kReadCases) {
        auto value = TextToNumber(c.text);
        // Must stop the test here, since the next line dereferences the optional.
        ASSERT_TRUE(value.has_value()) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(*value, c.expected) << '"' << c.text << '"';
    }
}

// The value decides, not the written exponent: "0.01e311" is 1e309, above the largest double of
// about 1.8e308. Numbers too small, such as "1e-400" in the table above, read as 0 instead.
TEST(TextToNumberTest, NumberTooLargeForADoubleFails) {
    const std::string cases[] = {
        "1e400", "-1e400", " 1 e 4 0 0", "1" + std::string(400, '0'), "1e99999999999999999999999999", "0.01e311",
    };
    for (const auto& text : cases) EXPECT_FALSE(TextToNumber(text).has_value()) << text.substr(0, 40);
}

TEST(TextToNumberTest, LargestAndSmallestDoublesStillRead) {
    EXPECT_EQ(TextToNumber("1.7976931348623157e308"), 1.7976931348623157e308);
    EXPECT_EQ(TextToNumber("4.9e-324"), 4.9e-324);
}

TEST(TextToNumberTest, DigitsFarBehindStillDecideTheRounding) {
    // Exactly halfway between 1 and the next double: ties go to even, any later digit goes up.
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    EXPECT_EQ(TextToNumber(halfway), 1.0);
    // The deciding 1 stands after 900 zeros, so a reader that looks at a limited number of digits
    // would answer 1.0.
    EXPECT_EQ(TextToNumber(halfway + std::string(900, '0') + "1"), std::nextafter(1.0, 2.0));
    EXPECT_EQ(TextToNumber(halfway + std::string(900, '0')), 1.0);
}

TEST(TextToNumberTest, LongTexts) {
    const std::size_t mb = 1 << 20;
    EXPECT_EQ(TextToNumber(std::string(4 * mb, ' ') + "7"), 7);
    EXPECT_EQ(TextToNumber(std::string(4 * mb, 'x')), 0);
    EXPECT_EQ(TextToNumber(std::string(4 * mb, '0') + "1"), 1);
    EXPECT_EQ(TextToNumber("0." + std::string(4 * mb, '0') + "1"), 0);
    // The 1 stands at decimal place mb + 1, and the exponent moves it back by as much, giving
    // exactly 1. Digits and exponent have to be combined before the range is judged.
    EXPECT_EQ(TextToNumber("0." + std::string(mb, '0') + "1e" + std::to_string(mb + 1)), 1);
    EXPECT_EQ(TextToNumber("1" + std::string(mb, '0') + "e-" + std::to_string(mb)), 1);
    EXPECT_FALSE(TextToNumber(std::string(4 * mb, '9')).has_value());

    auto digits = TextToNumber("0." + std::string(4 * mb, '3'));
    ASSERT_TRUE(digits.has_value());
    EXPECT_DOUBLE_EQ(*digits, 1.0 / 3);
}

TEST(NumberToTextTest, SlotListItemsHaveOneLeadingBlank) {
    for (int n = 0; n <= 100; ++n) EXPECT_EQ(NumberToText(n), " " + std::to_string(n));
}

// Negative zero loses its sign, and 1e20 is written out in full without an exponent.
TEST(NumberToTextTest, SignPositionAndDigits) {
    const std::pair<double, const char*> cases[] = {
        {0, " 0"},
        {-0.0, " 0"},
        {7, " 7"},
        {19410, " 19410"},
        {-120, "-120"},
        {2.5, " 2.5"},
        {-0.25, "-0.25"},
        {1e20, " 100000000000000000000"},
        {16777216, " 16777216"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(NumberToText(value), text) << value;
}

TEST(NumberToTextTest, RoundTripsThroughTextToNumber) {
    // Every window position over a generous desktop, as the float the window keeps.
    for (int n = -100000; n <= 100000; ++n) {
        // A float holds whole numbers exactly up to 16777216, so nothing is rounded in this range.
        const float position = static_cast<float>(n);
        ASSERT_EQ(TextToNumber(NumberToText(position)), position) << n;
    }
    // Compared for exact equality, so the text must carry enough digits to single out one double,
    // from the smallest to the largest.
    for (double value : {0.1, -1234.5678, 3.0e38, 1e-300, 1.7976931348623157e308, 4.9e-324})
        EXPECT_EQ(TextToNumber(NumberToText(value)), value) << value;
}

}  // namespace
