// Our XBM reader against Qt's, and the files it must refuse.
#include "image/decode/PictureLimits.h"
#include "image/decode/formats/XbmDecoder.h"
#include "tests/image/ParityPictures.h"
#include "tests/image/decode/formats/Decoding.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qelt::image::testing {
namespace {

using formats::XbmDecoder;

// How the source text is written, not what it shows: the same bytes come out under each style, so
// differently styled files can be compared as pictures.
struct XbmStyle {
    bool HeightFirst = false;
    bool HotSpot = false;
    bool Unsigned = true;
    // Used as the snprintf format with the byte as its only argument, so it needs exactly one
    // integer conversion, and its result must fit in 15 characters.
    const char* Number = "0x%02x";  // how each byte is written
};

// Writes a picture of random bits as C source. Only the bytes draw from the sequence, so two equal
// sequences and the same size give the same picture whatever the style.
std::string Xbm(parity::Sequence& s, int width, int height, const XbmStyle& style = {}) {
    const std::string w = "#define pic_width " + std::to_string(width) + "\n";
    const std::string h = "#define pic_height " + std::to_string(height) + "\n";
    std::string text = "/* made for the test */\n";
    text += style.HeightFirst ? h + w : w + h;
    // These defines look like the size's own and also hold numbers, so a reader must tell them
    // apart by the ends of their names.
    if (style.HotSpot) text += "#define pic_x_hot 1\n#define pic_y_hot 2\n";
    text += std::string("static ") + (style.Unsigned ? "unsigned " : "") + "char pic_bits[] = {\n";
    // Each row fills whole bytes: 11 x 5 takes 2 * 5 = 10 bytes, 33 x 7 takes 5 * 7 = 35. The
    // division has to come before the multiplication, or rows would share bytes.
    const int bytes = (width + 7) / 8 * height;
    for (int i = 0; i < bytes; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, style.Number, s.Byte());
        // No comma follows the last byte. Lines break after twelve bytes regardless of the
        // picture's rows.
        text += std::string("   ") + number + (i + 1 < bytes ? "," : "") + (i % 12 == 11 ? "\n" : "");
    }
    return text + " };\n";
}

TEST(XbmDecoderTest, GivesQtsPixelsForEverySize) {
    parity::Sequence s;
    XbmDecoder decoder;
    // Widths below, at and past whole bytes. At 130 the seventeenth byte of a row carries 2 pixels
    // and 6 random padding bits, which must not show.
    const struct {
        int Width, Height;
        XbmStyle Style;
    } cases[] = {
        {1, 1, {}},
        {7, 3, {}},
        {8, 2, {.HotSpot = true}},
        {9, 4, {.Unsigned = false}},
        {16, 16, {}},
        {33, 7, {}},
        {130, 5, {.HotSpot = true, .Unsigned = false}},
    };
    for (const auto& c : cases) {
        const Bytes file = BytesOf(Xbm(s, c.Width, c.Height, c.Style));
        SCOPED_TRACE(std::string(file.begin(), file.begin() + 60));
        // The first 32 bytes are exactly the 24 of the comment line and "#define ", so the claim
        // has to be made before any name or number is seen.
        ASSERT_TRUE(decoder.Claims(file.data(), 32));
        const Decoded d = Decode(decoder, file);
        ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
        EXPECT_TRUE(d.Rows->Complete());
        EXPECT_EQ(FirstDifference(*d.Rows, QtPixels(file, "xbm")), "");
    }
}

// Sources Qt misreads or refuses, read as the plain source of the same bits.
TEST(XbmDecoderTest, ReadsTheSizeByNameAndNumbersInAnyBase) {
    XbmDecoder decoder;
    // One change at a time from the default style. The byte 171, for example, is written 0xab,
    // then 0XAB, 171 and 0253, so the prefix must choose the base.
    const XbmStyle styles[] = {{.HeightFirst = true}, {.Number = "0X%02X"}, {.Number = "%u"}, {.Number = "0%o"}};
    for (const XbmStyle& style : styles) {
        SCOPED_TRACE(style.Number);
        // Both start afresh on each pass: s feeds the styled source for our reader, same the
        // default one for Qt, and the bits agree.
        parity::Sequence s, same;
        const Decoded d = Decode(decoder, BytesOf(Xbm(s, 11, 5, style)));
        ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
        EXPECT_EQ(FirstDifference(*d.Rows, QtPixels(BytesOf(Xbm(same, 11, 5)), "xbm")), "");
    }
}

TEST(XbmDecoderTest, RefusesEveryCutCopy) {
    parity::Sequence s;
    XbmDecoder decoder;
    for (const std::string& text : {Xbm(s, 10, 3), Xbm(s, 5, 2, {.HotSpot = true})}) {
        const Bytes file = BytesOf(text);
        ASSERT_TRUE(Decode(decoder, file).Outcome.Ok);
        // Only the line's end may go after the closing semicolon.
        for (std::size_t cut = 0; cut <= text.rfind(';'); ++cut) {
            const Decoded d = Decode(decoder, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
            EXPECT_FALSE(d.Outcome.Ok) << "cut at " << cut << ": " << text.substr(0, cut);
            EXPECT_FALSE(d.Outcome.Error.empty());
        }
    }
}

TEST(XbmDecoderTest, RefusesWhatItCannotShowWithTheReason) {
    // Says is matched as a part of the message. For instance, 8 x 2 needs two bytes and one is
    // given, and 0x100 is 256, one more than a byte holds.
    const struct {
        const char* File;
        const char* Says;
    } cases[] = {
        {"#define a_width 8\nstatic char a_bits[] = {0x01};", "does not define its width and height"},
        {"#define a_width 16\n#define a_height 1\nstatic unsigned short a_bits[] = {0x0001};", "X10"},
        {"#define a_width 8\n#define a_height 2\nstatic char a_bits[] = {0x01};", "holds 1 of its 2 bytes"},
        {"#define a_width 8\n#define a_height 1\nstatic char a_bits[] = {0x100};", "above 255"},
        {"#define a_width 0\n#define a_height 1\nstatic char a_bits[] = {0x01};", "claims a size of 0 x 1"},
        {"#define a_width 100000\n#define a_height 100000\nstatic char a_bits[] = {0x01};", "megapixels"},
        {"#define a_width 8\n#define a_height 1\nstatic char a_bits[] = {0x01 0x02};", "among its bits"},
        {"#define a_width 8\n#define a_height 1\nstatic char a_bits[] = {0x01} /* never closed", "unclosed comment"},
    };
    XbmDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const Decoded d = Decode(decoder, BytesOf(c.File));
        EXPECT_FALSE(d.Outcome.Ok);
        EXPECT_NE(d.Outcome.Error.find(c.Says), std::string::npos) << d.Outcome.Error;
    }
    // Hands over at most 32 bytes, as the claim in the size test does, so a longer head is judged
    // by its beginning alone.
    const auto claims = [&](const std::string& head) {
        return decoder.Claims(reinterpret_cast<const std::uint8_t*>(head.data()),
                              std::min<std::size_t>(head.size(), 32));
    };
    EXPECT_FALSE(claims("#include <x>"));
    // A leading comment is not enough: what follows it must be a #define.
    EXPECT_FALSE(claims("/* XPM */\nstatic char* x[] = {"));
    // Within 32 bytes this comment doesn't end, so nothing yet speaks against a #define after it
    // and the claim stands.
    EXPECT_TRUE(claims("/* a comment longer than the first bytes */"));
    EXPECT_TRUE(claims(" /* c */ #define x_width 2"));
    EXPECT_FALSE(claims("/* c */ int x;"));
}

}  // namespace
}  // namespace qelt::image::testing
