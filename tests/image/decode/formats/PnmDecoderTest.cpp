// Our PNM reader (P1 to P6) against Qt's, and the files it must refuse.
#include "image/decode/PictureLimits.h"
#include "image/decode/formats/PnmDecoder.h"
#include "tests/image/ParityPictures.h"
#include "tests/image/decode/formats/Decoding.h"

#include <gtest/gtest.h>

namespace qelt::image::testing {
namespace {

using formats::PnmDecoder;

// One generated file for the tests. Name labels failures, File goes to the decoder and to Qt, and
// LastSample tells the cut test where to stop. It stays 0 for the binary kinds, and since a header
// precedes the samples, 0 can't be a real offset.
struct Pnm {
    std::string Name;
    Bytes File;
    std::size_t LastSample = 0;  // where the last sample starts: a plain file cut after it still reads
};

// A PNM of random samples below `maxValue`, with comments in the header; plain rasters wrap lines.
Pnm MakePnm(parity::Sequence& s, int kind, int width, int height, std::uint32_t maxValue = 255,
            bool packedDigits = false) {
    // Comments stand both on a line of their own and behind the width, so each generated file also
    // tests that the header reader skips them.
    std::string head = "P" + std::to_string(kind) + "\n# made for the test\n" + std::to_string(width) + " #width\n" +
                       std::to_string(height) + "\n";
    const bool bitmap = kind == 1 || kind == 4;
    // P1 and P4 have no maximum in their header. A number written here would be read as part of
    // the raster.
    if (!bitmap) head += "# the maximum\n" + std::to_string(maxValue) + "\n";
    Pnm pnm{"P" + std::to_string(kind) + " " + std::to_string(width) + "x" + std::to_string(height) + " max " +
                std::to_string(maxValue),
            BytesOf(head)};
    const int channels = kind == 3 || kind == 6 ? 3 : 1;
    Bytes& out = pnm.File;
    for (int y = 0; y < height; ++y) {
        if (kind == 4) {
            // Rows are packed eight pixels to a byte and each starts on a new byte: 13 pixels take
            // (13 + 7) / 8 = 2 bytes. The 3 bits left over are random too, so a reader that lets
            // padding into the picture shows a difference.
            for (int i = 0; i < (width + 7) / 8; ++i) out.push_back(s.Byte());
            continue;
        }
        for (int i = 0; i < width * channels; ++i) {
            // The maximum itself can occur: 7 gives values from 0 to 7. Each sample draws once
            // from the sequence whatever the spacing, so equal sequences give equal samples with
            // and without packedDigits.
            const std::uint32_t v = bitmap ? s.Next() % 2 : s.Next() % (maxValue + 1);
            if (kind <= 3) {
                // Overwritten for every plain sample, so it ends as the offset of the last
                // number's first digit.
                pnm.LastSample = out.size();
                // Lines break after every eleventh number, not at pixel or row bounds, so a reader
                // can't take a line for a row. Without separators only one-digit samples stay
                // readable, so packedDigits suits kind 1.
                const std::string text = std::to_string(v) + (packedDigits ? "" : (i % 11 == 10 ? "\n" : " "));
                out.insert(out.end(), text.begin(), text.end());
            } else if (maxValue > 255) {
                // The maximum decides the sample's size, not the value: under 300 even a 5 takes
                // two bytes, 0 and 5. The high byte goes first, so 1000 is stored as 03 E8.
                out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
            } else {
                out.push_back(static_cast<std::uint8_t>(v));
            }
        }
        if (kind <= 3) out.push_back('\n');
    }
    return pnm;
}

TEST(PnmDecoderTest, GivesQtsPixelsForEveryKind) {
    parity::Sequence s;
    const Pnm cases[] = {
        MakePnm(s, 1, 13, 5),       MakePnm(s, 4, 13, 5),      MakePnm(s, 4, 16, 3),       MakePnm(s, 4, 1, 2),
        MakePnm(s, 2, 17, 4),       MakePnm(s, 2, 9, 3, 1000), MakePnm(s, 2, 9, 3, 7),     MakePnm(s, 2, 5, 2, 65535),
        MakePnm(s, 2, 6, 2, 1),     MakePnm(s, 3, 11, 3),      MakePnm(s, 3, 7, 3, 15),    MakePnm(s, 3, 7, 3, 300),
        MakePnm(s, 3, 4, 2, 65535), MakePnm(s, 5, 19, 6),      MakePnm(s, 5, 19, 6, 100),  MakePnm(s, 5, 8, 3, 4095),
        MakePnm(s, 5, 8, 3, 65535), MakePnm(s, 6, 10, 4),      MakePnm(s, 6, 10, 4, 1023), MakePnm(s, 6, 5, 3, 65535),
        MakePnm(s, 6, 5, 3, 2),
    };
    // One decoder reads all the cases in turn, so state left over from one file would show up in
    // the next.
    PnmDecoder decoder;
    for (const Pnm& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(decoder.Claims(c.File.data(), std::min<std::size_t>(c.File.size(), 32)));
        const Decoded d = Decode(decoder, c.File);
        ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
        EXPECT_TRUE(d.Rows->Complete());
        EXPECT_EQ(FirstDifference(*d.Rows, QtPixels(c.File, "")), "");
    }
}

// Every value under every maximum from 1 to 1024 and a few above, grey and colour, scaled as Qt
// scales them (which is not the same for the two).
TEST(PnmDecoderTest, ScalesEveryMaximumAsQtDoes) {
    std::vector<std::uint32_t> maxima;
    for (std::uint32_t m = 1; m <= 1024; ++m) maxima.push_back(m);
    maxima.insert(maxima.end(), {4095, 40000, 65535});
    for (const std::uint32_t maxValue : maxima) {
        // Keeps the row at 1000 samples or fewer. Maxima up to 999 have each value tested; 1000 to
        // 1024 go in steps of 2, and 65535 in steps of 66, which gives 993 samples.
        const std::uint32_t step = maxValue / 1000 + 1;
        std::string grey, colour;
        int count = 0;
        for (std::uint32_t v = 0; v <= maxValue; v += step, ++count) {
            grey += std::to_string(v) + " ";
            // Only red varies, so the first byte of each pixel is the scaled sample that the
            // colour check below compares.
            colour += std::to_string(v) + " 0 0 ";
        }
        const std::string head = std::to_string(count) + " 1\n" + std::to_string(maxValue) + "\n";
        const QImage qtGrey = QtPixels(BytesOf("P2\n" + head + grey), "pgm");
        const QImage qtColour = QtPixels(BytesOf("P3\n" + head + colour), "ppm");
        ASSERT_FALSE(qtGrey.isNull());
        ASSERT_FALSE(qtColour.isNull());
        int x = 0;
        // Steps exactly as the loop that wrote the samples, which keeps column x on value v.
        for (std::uint32_t v = 0; v <= maxValue; v += step, ++x) {
            ASSERT_EQ(formats::PnmGreySample(v, maxValue), qtGrey.constScanLine(0)[4 * x]) << v << " of " << maxValue;
            ASSERT_EQ(formats::PnmSample(v, maxValue), qtColour.constScanLine(0)[4 * x]) << v << " of " << maxValue;
        }
    }
}

// Plain PBM whose digits touch (Qt refuses it, viewers show it), and comments anywhere in the header.
TEST(PnmDecoderTest, ReadsPlainBitmapsWithoutSpacesAndCommentsEverywhere) {
    parity::Sequence s;
    const Pnm spaced = MakePnm(s, 1, 12, 3);
    // A second sequence from the same start makes the packed file hold the same bits as the spaced
    // one. Qt reads the spaced file and our reader the packed one.
    parity::Sequence again;
    const Pnm packed = MakePnm(again, 1, 12, 3, 255, true);
    PnmDecoder decoder;
    const Decoded d = Decode(decoder, packed.File);
    ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
    EXPECT_EQ(FirstDifference(*d.Rows, QtPixels(spaced.File, "pbm")), "");

    // Each comment touches the token before it, so '#' must end a number as white space does. What
    // remains is a 2 x 1 picture with maximum 255 and samples 0 and 255, the last ended by the end
    // of the file.
    const Bytes commented = BytesOf("P2#a\n#b\n2#c\n#d\n1#e\n255#f\n0 255");
    const Decoded c = Decode(decoder, commented);
    ASSERT_TRUE(c.Outcome.Ok) << c.Outcome.Error;
    EXPECT_EQ(c.Rows->Width(), 2);
    EXPECT_EQ(c.Rows->Pixel(1, 0)[0], 255);
}

TEST(PnmDecoderTest, RefusesEveryCutCopy) {
    parity::Sequence s;
    PnmDecoder decoder;
    for (const Pnm& pnm :
         {MakePnm(s, 1, 5, 3), MakePnm(s, 2, 4, 2, 1000), MakePnm(s, 3, 3, 2), MakePnm(s, 4, 9, 3), MakePnm(s, 5, 4, 3),
          MakePnm(s, 5, 3, 2, 65535), MakePnm(s, 6, 3, 2), MakePnm(s, 6, 2, 2, 300)}) {
        SCOPED_TRACE(pnm.Name);
        // The whole file must read first; otherwise the refusals below would prove nothing about
        // the cuts.
        ASSERT_TRUE(Decode(decoder, pnm.File).Outcome.Ok);
        // A plain file cut inside its last number still reads as a smaller number: the cuts stop before it.
        const std::size_t end = pnm.LastSample != 0 ? pnm.LastSample + 1 : pnm.File.size();
        // Starts at 0, so the empty file must be refused with a reason as well.
        for (std::size_t cut = 0; cut < end; ++cut) {
            const Decoded d =
                Decode(decoder, Bytes(pnm.File.begin(), pnm.File.begin() + static_cast<std::ptrdiff_t>(cut)));
            EXPECT_FALSE(d.Outcome.Ok) << "cut at " << cut << " of " << pnm.File.size();
            EXPECT_FALSE(d.Outcome.Error.empty());
        }
    }
}

TEST(PnmDecoderTest, RefusesWhatItCannotShowWithTheReason) {
    // Says is a part of the expected message, not all of it. The sizes include a side beyond 32
    // bits and a product beyond 64 bits (about 10^22 pixels), which must still be refused as too
    // large and not wrap round to a small picture. In the last case 3 of 4 bytes fill one row of
    // two.
    const struct {
        const char* File;
        const char* Says;
    } cases[] = {
        {"P5\n0 4\n255\n", "claims a size of 0 x 4"},
        {"P6\n100000 100000\n255\n\x01\x02\x03", "megapixels"},
        {"P6\n99999999999999 2\n255\n", "megapixels"},
        {"P5\n99999999999 99999999999\n255\n", "megapixels"},
        {"P2\n1 1\n0\n0\n", "maximum value 0"},
        {"P2\n1 1\n70000\n0\n", "maximum value 70000"},
        {"P2\n2 1\n100\n5 101\n", "above its maximum value 100"},
        {"P1\n2 1\n1 2\n", "neither 0 nor 1"},
        {"P3\n1 1\n255\n1 x 3\n", "not a number"},
        {"P5\nx 1\n255\n", "where a number belongs"},
        {"P5\n2 2\n255\n\x01\x02\x03", "1 of its 2 rows"},
    };
    PnmDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const Decoded d = Decode(decoder, BytesOf(c.File));
        EXPECT_FALSE(d.Outcome.Ok);
        EXPECT_NE(d.Outcome.Error.find(c.Says), std::string::npos) << d.Outcome.Error;
    }
    const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
    EXPECT_FALSE(decoder.Claims(jpeg, sizeof jpeg));
    // P7 shares the first letter with the kinds read here, so the digit must be checked too.
    EXPECT_FALSE(decoder.Claims(reinterpret_cast<const std::uint8_t*>("P7\n"), 3));
}

}  // namespace
}  // namespace qelt::image::testing
