// Our ICO and CUR reader against Qt's: the picture it picks, its pixels, and what it refuses.
#include "image/decode/PictureLimits.h"
#include "image/decode/formats/IcoDecoder.h"
#include "image/decode/formats/IconBitmap.h"
#include "image/decode/png/PngDecoder.h"
#include "tests/image/decode/formats/IcoFiles.h"

#include <QImage>

#include <gtest/gtest.h>

namespace qelt::image::testing {
namespace {

using formats::IcoDecoder;

// Icons hand their PNG pictures to the PNG decoder the dispatcher gives them.
using image::PngDecoder;

// Builds icon and cursor files from bitmap and PNG pictures and checks which picture IcoDecoder
// shows, its pixels against Qt's reading of the same entry, and the files it refuses.
// DifferenceFromQt does the comparing. Given the stored colours of a 32-bit bitmap, it lets a
// colour channel differ by one where RoundsAHalf finds an exact half, and otherwise demands
// equality. A separate test checks that rule and PremultipliedAndBack over all values and partial
// alphas. The PNG decoder is passed to IcoDecoder by pointer, and some tests pass null to see what
// happens without it.
IconPicture IconPng(parity::Sequence& s, int width, int height) {
    Bytes rows;
    const auto rgba = parity::Rows(width, height, 4, [&](std::uint8_t* p) {
        for (int c = 0; c < 4; ++c) p[c] = s.Byte();
    });
    return {width, height, 32, parity::Png(width, height, 6, 4, rgba)};
}

// Where a colour channel of a 32-bit icon pixel may differ from Qt by one: Qt takes premultiplied
// alpha back out through the processor's approximate reciprocal, which rounds exact halves either way.
bool RoundsAHalf(std::uint8_t value, std::uint8_t alpha) {
    // Full alpha loses nothing and zero alpha keeps nothing, so neither has a half. Returning here
    // also keeps the remainder below from dividing by zero.
    if (alpha == 0 || alpha == 255) return false;
    const unsigned t = unsigned{value} * alpha;
    // Integer form of value * alpha / 255, rounded. For value 128 under alpha 2: t is 256, and
    // (256 + 1 + 128) >> 8 is 1.
    const unsigned premultiplied = (t + (t >> 8) + 0x80) >> 8;
    // Going back gives premultiplied * 255 / alpha, which ends in exactly one half when twice the
    // numerator leaves alpha over from twice the divisor. In the example 510 % 4 is 2, the alpha,
    // and 255 / 2 is indeed 127.5.
    return (premultiplied * 510) % (2u * alpha) == alpha;
}

// The pixels equal Qt's reading of entry `index`, but for halves Qt rounds its own way.
std::string DifferenceFromQt(const HeldRows& rows, const Bytes& file, int index, const Bytes& pixelsAsStored = {}) {
    const QImage qt = QtPixels(file, "ico", index);
    if (qt.isNull()) return "Qt cannot read it";
    if (rows.Width() != qt.width() || rows.Height() != qt.height()) return "another size than Qt's";
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x) {
            const std::uint8_t* ours = rows.Pixel(x, y);
            const std::uint8_t* theirs = qt.constScanLine(y) + 4 * x;
            for (int c = 0; c < 4; ++c) {
                if (ours[c] == theirs[c]) continue;
                // The stored value (BGRA, bottom-up) tells whether this is a half.
                if (c < 3 && !pixelsAsStored.empty()) {
                    // Stored rows run bottom-up and have no padding at 4 bytes a pixel. In a 13 x
                    // 7 picture, pixel (2, 0) is at 4 * (6 * 13 + 2) = 320.
                    const std::size_t at =
                        4 * (static_cast<std::size_t>(qt.height() - 1 - y) * static_cast<std::size_t>(qt.width()) +
                             static_cast<std::size_t>(x));
                    // 2 - c turns the RGBA channel into its place in BGRA, and the alpha is at +
                    // 3. Both conditions must hold: the value is a half and the gap is exactly
                    // one. Alpha itself never gets this leeway.
                    if (RoundsAHalf(pixelsAsStored[at + 2 - static_cast<std::size_t>(c)], pixelsAsStored[at + 3]) &&
                        std::abs(ours[c] - theirs[c]) == 1)
                        continue;
                }
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(c) + ": " +
                       std::to_string(ours[c]) + ", Qt " + std::to_string(theirs[c]);
            }
        }
    return {};
}

// The colour rows of a 32-bit icon bitmap as stored.
Bytes StoredColours(const IconPicture& p) {
    // Skips the 40-byte bitmap header and stops before the mask that follows the colours. It holds
    // only for 32-bit bitmaps, so callers check the depth and the header size first.
    return Bytes(p.Data.begin() + 40, p.Data.begin() + 40 + 4 * p.Width * p.Height);
}

TEST(IcoDecoderTest, GivesQtsPixelsForEveryKindOfPicture) {
    parity::Sequence s;
    PngDecoder png;
    // The PNG decoder is declared first so that it is destroyed after the icon decoder that points
    // to it.
    IcoDecoder decoder(&png);
    const struct {
        const char* Name;
        IconPicture Picture;
    } cases[] = {
        {"32 bits with alpha", IconBitmap(s, 32, 32, 32)},
        {"32 bits, odd size", IconBitmap(s, 13, 7, 32)},
        {"24 bits, its mask not used", IconBitmap(s, 17, 9, 24)},
        {"8 bits", IconBitmap(s, 16, 16, 8)},
        {"8 bits, short palette", IconBitmap(s, 10, 6, 8, 20)},
        {"4 bits", IconBitmap(s, 15, 5, 4)},
        {"1 bit", IconBitmap(s, 33, 3, 1)},
        {"png", IconPng(s, 24, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = IconFile({c.Picture});
        const Decoded d = Decode(decoder, file);
        ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
        EXPECT_TRUE(d.Rows->Complete());
        // IconPng also says 32 bits, but PNG data starts with 137, not with the header size 40.
        // PNG pictures therefore get no stored colours and must match Qt exactly.
        EXPECT_EQ(
            DifferenceFromQt(*d.Rows, file, 0,
                             c.Picture.Bits == 32 && c.Picture.Data[0] == 40 ? StoredColours(c.Picture) : Bytes{}),
            "");
    }
}

// Qt's premultiplied round trip, checked over every value and alpha against Qt's own conversion.
TEST(IcoDecoderTest, LosesWhatQtsPremultipliedAlphaLoses) {
    // One column a value and one row an alpha from 1 to 254, with alpha a in row a - 1. 0 and 255
    // are left out as they have no halves to round.
    QImage image(256, 254, QImage::Format_ARGB32);
    for (int a = 1; a < 255; ++a)
        for (int v = 0; v < 256; ++v) image.setPixel(v, a - 1, qRgba(v, v, v, a));
    const QImage qt =
        image.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_RGBA8888);
    int halves = 0;
    for (int a = 1; a < 255; ++a)
        for (int v = 0; v < 256; ++v) {
            const auto value = static_cast<std::uint8_t>(v), alpha = static_cast<std::uint8_t>(a);
            // The pixels are grey, so the red byte speaks for all three colours.
            const int theirs = qt.constScanLine(a - 1)[4 * v];
            const int ours = formats::PremultipliedAndBack(value, alpha);
            if (RoundsAHalf(value, alpha)) {
                // Counted so that the test can show below that the lenient branch was reached at
                // all.
                ++halves;
                EXPECT_LE(std::abs(ours - theirs), 1) << v << " under " << a;
            } else {
                ASSERT_EQ(ours, theirs) << v << " under " << a;
            }
        }
    EXPECT_GT(halves, 0);
}

TEST(IcoDecoderTest, ShowsTheLargestPictureThenTheDeepest) {
    parity::Sequence s;
    PngDecoder png;
    IcoDecoder decoder(&png);
    // Size means the number of pixels: 15 x 15 is 225 and beats 20 x 10, which is 200, although
    // the latter has 32 bits. Depth decides only between equal sizes, and the earlier entry wins
    // when both are equal.
    const struct {
        const char* Name;
        std::vector<IconPicture> Pictures;
        int Picked;
    } cases[] = {
        {"largest last", {IconBitmap(s, 16, 16, 32), IconBitmap(s, 32, 32, 4), IconBitmap(s, 48, 48, 8)}, 2},
        {"deepest of equals", {IconBitmap(s, 24, 24, 4), IconBitmap(s, 24, 24, 32), IconBitmap(s, 24, 24, 8)}, 1},
        {"first of equals", {IconBitmap(s, 8, 8, 8), IconBitmap(s, 8, 8, 8)}, 0},
        {"pixels before depth", {IconBitmap(s, 20, 10, 32), IconBitmap(s, 15, 15, 1)}, 1},
        {"a png among bitmaps", {IconBitmap(s, 16, 16, 32), IconPng(s, 40, 40), IconBitmap(s, 32, 32, 32)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = IconFile(c.Pictures);
        const Decoded d = Decode(decoder, file);
        ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
        const IconPicture& picked = c.Pictures[static_cast<std::size_t>(c.Picked)];
        EXPECT_EQ(d.Rows->Width(), picked.Width);
        EXPECT_EQ(d.Rows->Height(), picked.Height);
        // One frame, however many pictures the icon holds.
        EXPECT_EQ(d.Outcome.Frames, 1);
        // Qt is asked for the entry by its index, so its own choice of picture plays no part.
        EXPECT_EQ(DifferenceFromQt(*d.Rows, file, c.Picked,
                                   picked.Bits == 32 && picked.Data[0] == 40 ? StoredColours(picked) : Bytes{}),
                  "");
    }
    // The sizes are one picture, not frames.
    const Decoded second = Decode(decoder, IconFile({IconBitmap(s, 8, 8, 8), IconBitmap(s, 16, 16, 8)}), 1);
    EXPECT_FALSE(second.Outcome.Ok);
    EXPECT_EQ(second.Outcome.Error, FramePastTheLastText(1, 1));
}

// Files today's tool refused although viewers show them.
TEST(IcoDecoderTest, OpensCursorsAndIconsWithAnUnexpectedEntry) {
    parity::Sequence s;
    // Bitmap entries need no PNG reader, so null is enough here.
    IcoDecoder decoder(nullptr);
    const IconPicture arrow = IconBitmap(s, 32, 32, 1);
    const Bytes cursor = IconFile({arrow}, 2);
    const Decoded d = Decode(decoder, cursor);
    ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
    // Qt reads the same picture as an icon.
    EXPECT_EQ(DifferenceFromQt(*d.Rows, IconFile({arrow}, 1), 0), "");

    // An entry with no picture where it points, then one whose directory says nothing.
    Bytes file = IconFile({{32, 32, 32, Bytes(64, 0x55)}, IconBitmap(s, 16, 16, 4)});
    // The directory starts after 6 bytes and has 16 bytes an entry, so 6 + 16 is the second entry.
    file[6 + 16] = file[6 + 16 + 1] = file[6 + 16 + 2] = 0;  // no width, height, colours
    file[6 + 16 + 4] = file[6 + 16 + 6] = 0;                 // no planes, no depth
    const Decoded unexpected = Decode(decoder, file);
    ASSERT_TRUE(unexpected.Outcome.Ok) << unexpected.Outcome.Error;
    // The broken first entry claims the larger size and must be passed over. The width of 16 can
    // come only from the second picture's own header, as its directory entry was zeroed.
    EXPECT_EQ(unexpected.Rows->Width(), 16);
}

TEST(IcoDecoderTest, RefusesEveryCutCopyAndBrokenDirectories) {
    parity::Sequence s;
    PngDecoder png;
    IcoDecoder decoder(&png);
    for (const Bytes& file :
         {IconFile({IconBitmap(s, 5, 3, 8, 4), IconBitmap(s, 9, 4, 32)}), IconFile({IconBitmap(s, 7, 2, 1)}, 2),
          IconFile({IconPng(s, 6, 5)}), IconFile({IconBitmap(s, 3, 3, 24)})}) {
        ASSERT_TRUE(Decode(decoder, file).Outcome.Ok);
        // A cut within the last picture's bytes can leave another picture whole, and the file must
        // be refused even then.
        for (std::size_t cut = 0; cut < file.size(); ++cut) {
            const Decoded d = Decode(decoder, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
            EXPECT_FALSE(d.Outcome.Ok) << "cut at " << cut << " of " << file.size();
            EXPECT_FALSE(d.Outcome.Error.empty());
        }
    }
    // A PNG whose IHDR claims a size past what PNG allows.
    Bytes hugePng = IconFile({IconPng(s, 1, 1)});
    // The PNG starts at 6 + 16. Its signature, chunk length and chunk type take 16 bytes, and the
    // next 8 are the width and height.
    for (std::size_t i = 6 + 16 + 16; i < 6 + 16 + 24; ++i) hugePng[i] = 0xFF;
    const struct {
        const char* Name;
        Bytes File;
        const char* Says;
    } cases[] = {
        {"no pictures", {0, 0, 1, 0, 0, 0}, "not an icon"},
        {"of no known type", {0, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not an icon"},
        {"a picture of nothing", IconFile({{4, 4, 32, Bytes(40, 0)}}), "none of the icon's 1 pictures"},
        {"a png without a png reader", IconFile({IconPng(s, 2, 2)}), "PNG"},
        {"a png claiming 2^32 - 1 each way", hugePng, "none of the icon's 1"},
    };
    // All the cases run without a PNG reader. The small PNG is refused for want of one, while the
    // huge claim counts as no usable picture, so the size is judged before a reader is needed.
    IcoDecoder withoutPng(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Decoded d = Decode(withoutPng, c.File);
        EXPECT_FALSE(d.Outcome.Ok);
        EXPECT_NE(d.Outcome.Error.find(c.Says), std::string::npos) << d.Outcome.Error;
    }
}

TEST(IcoDecoderTest, ClaimsIconsAndCursorsOnly) {
    IcoDecoder decoder(nullptr);
    parity::Sequence s;
    const Bytes icon = IconFile({IconBitmap(s, 2, 2, 8)});
    const Bytes cursor = IconFile({IconBitmap(s, 2, 2, 8)}, 2);
    EXPECT_TRUE(decoder.Claims(icon.data(), 32));
    EXPECT_TRUE(decoder.Claims(cursor.data(), 32));
    // Begins like a cursor with its 0, 0, 2, 0, but the count of pictures that follows is zero.
    const std::uint8_t tga[32] = {0, 0, 2, 0, 0, 0, 0, 0};
    EXPECT_FALSE(decoder.Claims(tga, sizeof tga));
    Bytes inside = icon;
    // Byte 18 is 12 bytes into the first entry, the low byte of its data offset. Offset 3 would
    // lie within the 22 bytes of header and directory.
    inside[18] = 3;  // the first picture inside the directory
    EXPECT_FALSE(decoder.Claims(inside.data(), 32));
}

}  // namespace
}  // namespace qelt::image::testing
