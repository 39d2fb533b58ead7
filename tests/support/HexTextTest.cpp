// The hex digits every hex text of the tool is made of.
#include "support/HexText.h"

#include <gtest/gtest.h>

#include <vector>

namespace qelt::support {
namespace {

TEST(HexText, BytesAreTwoUpperCaseDigits) {
    const std::pair<std::uint8_t, const char*> cases[] = {{0, "00"},    {10, "0A"},   {15, "0F"}, {16, "10"},
                                                          {0x80, "80"}, {0xAB, "AB"}, {255, "FF"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(HexByte(value), text) << int(value);
        std::string appended = "x";
        AppendHexByte(appended, value);
        EXPECT_EQ(appended, std::string("x") + text);
    }
    EXPECT_EQ(HexDigit(0x1C), 'C');  // only the low four bits count
}

TEST(HexText, ByteStringsHaveNothingBetweenTheirDigits) {
    // Bytes above 0x7F are negative chars on most machines; they must still give two digits.
    EXPECT_EQ(HexBytes(std::string_view("\x00\x7f\x80\xff", 4)), "007F80FF");
    const std::vector<std::uint8_t> report = {0x00, 0x2A, 0x31, 0xFE};
    EXPECT_EQ(HexBytes(report), "002A31FE");
    EXPECT_EQ(HexBytes(std::string_view()), "");
}

}  // namespace
}  // namespace qelt::support
