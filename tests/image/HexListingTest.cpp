// The two texts built from the page image: the hex view and the assembler listing.
#include "image/preview/Digitizer.h"

#include <gtest/gtest.h>

namespace qelt::image {
namespace {

// One listing line's worth of zero bytes: 32 items of 5 characters, 160 in all. A test that puts n
// real items at the front of a line cuts this to (32 - n) * 5 characters for the rest.
const std::string ZeroItems = [] {
    std::string items;
    for (int i = 0; i < 32; ++i) items += ",0x00";
    return items;
}();

// Index 0 and the tail beyond the image carry values that must never show up.
DisplayBuffer WithNoise() {
    // The braces zero every byte, so index 0 and the tail are the only values that differ from a
    // blank image.
    DisplayBuffer buffer{};
    buffer[0] = 0xEE;
    for (int i = 1025; i <= DisplayBufferLast; ++i) buffer[i] = 0xDD;
    return buffer;
}

std::vector<std::string> Lines(const std::string& listing) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each search starts just past the previous CR LF, so text without a line end is never
    // collected. Such text leaves `start` short of the end, which the check below reports.
    for (std::size_t end; (end = listing.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(listing.substr(start, end - start));
    EXPECT_EQ(start, listing.size()) << "text after the last CR LF";
    return lines;
}

TEST(HexView, TwoDigitsPerImageByteInIndexOrder) {
    DisplayBuffer buffer = WithNoise();
    // The noise sits on both sides of the image, so a view that starts at index 0 or runs past
    // 1024 shows E or D digits here.
    EXPECT_EQ(BuildHexView(buffer), std::string(2048, '0'));

    buffer[1] = 0x01;
    buffer[2] = 0xFF;
    buffer[129] = 0x0A;
    buffer[1024] = 0x80;
    const std::string view = BuildHexView(buffer);
    ASSERT_EQ(view.size(), 2048u);
    EXPECT_EQ(view.substr(0, 4), "01FF");
    EXPECT_EQ(view.substr(256, 2), "0A");
    EXPECT_EQ(view.substr(2046), "80");
    // Byte n fills digits 2(n - 1) and the one after. Byte 129 is 0x0A, so digit 256 is 0 and the
    // first nonzero digit is 257.
    EXPECT_EQ(view.find_first_not_of("0", 4), 257u);
    EXPECT_EQ(view.find_first_not_of("0", 258), 2046u);
}

TEST(Listing, AllZeroImageGivesThirtyTwoEqualLines) {
    const std::string listing = BuildListing(WithNoise());
    // Each line is 11 characters of lead, 160 of items and 2 of CR LF, 173 together; 32 lines make
    // 5536.
    EXPECT_EQ(listing.size(), 5536u);
    const std::vector<std::string> lines = Lines(listing);
    ASSERT_EQ(lines.size(), 32u);
    for (const std::string& line : lines) EXPECT_EQ(line, "        DB " + ZeroItems);
}

TEST(Listing, BytesLandInTheirLineAndPlace) {
    DisplayBuffer buffer = WithNoise();
    buffer[1] = 1;
    buffer[2] = 128;
    buffer[3] = 255;
    buffer[4] = 10;
    buffer[33] = 0x33;
    buffer[1024] = 0xC4;
    const std::string listing = BuildListing(buffer);
    EXPECT_EQ(listing.size(), 5536u);
    const std::vector<std::string> lines = Lines(listing);
    ASSERT_EQ(lines.size(), 32u);

    EXPECT_EQ(lines[0], "        DB ,0x01,0x80,0xFF,0x0A" + ZeroItems.substr(0, 28 * 5));
    EXPECT_EQ(lines[1], "        DB ,0x33" + ZeroItems.substr(0, 31 * 5));
    EXPECT_EQ(lines[31], "        DB " + ZeroItems.substr(0, 31 * 5) + ",0xC4");
    for (int l = 2; l < 31; ++l) EXPECT_EQ(lines[l], "        DB " + ZeroItems) << "line " << l;
}

}  // namespace
}  // namespace qelt::image
