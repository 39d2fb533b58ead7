// TIFF pixels against Qt's reading of the same file, for every layout the decoder reads.
#include "image/decode/tiff/TiffDecoder.h"
#include "tests/image/FormatDecoding.h"
#include "tests/image/HeldRows.h"
#include "tests/image/decode/tiff/TiffWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qelt::image {
namespace {

using testing::TiffLayout;

// The first pixel where the decoder's rows and Qt's differ, or "" when none does.
std::string FirstDifference(const testing::HeldRows& rows, const QImage& expected) {
    if (rows.Width() != expected.width() || rows.Height() != expected.height())
        return "size " + std::to_string(rows.Width()) + " x " + std::to_string(rows.Height()) + ", Qt " +
               std::to_string(expected.width()) + " x " + std::to_string(expected.height());
    for (int y = 0; y < rows.Height(); ++y)
        for (int x = 0; x < rows.Width(); ++x) {
            const std::uint8_t* got = rows.Pixel(x, y);
            const std::uint8_t* want = expected.constScanLine(y) + 4 * x;
            if (std::memcmp(got, want, 4) != 0) {
                std::string text = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): ";
                for (int c = 0; c < 4; ++c) text += std::to_string(got[c]) + (c < 3 ? "," : "");
                text += " where Qt has ";
                for (int c = 0; c < 4; ++c) text += std::to_string(want[c]) + (c < 3 ? "," : "");
                return text;
            }
        }
    return "";
}

TiffLayout Layout(const char* name, std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples,
                  std::uint16_t extra = 0, std::uint16_t compression = COMPRESSION_NONE, bool tiled = false,
                  bool separate = false) {
    TiffLayout layout;
    layout.Name = name;
    layout.Photometric = photometric;
    layout.Bits = bits;
    layout.Samples = samples;
    layout.Extra = extra;
    layout.Compression = compression;
    layout.Tiled = tiled;
    layout.Separate = separate;
    return layout;
}

// Each layout with each lossless compression, in strips and in tiles.
std::vector<TiffLayout> ParityLayouts() {
    const std::vector<TiffLayout> kinds = {
        Layout("black on white 1 bit", PHOTOMETRIC_MINISWHITE, 1, 1),
        Layout("white on black 1 bit", PHOTOMETRIC_MINISBLACK, 1, 1),
        Layout("grey 4 bits", PHOTOMETRIC_MINISBLACK, 4, 1),
        Layout("grey 8 bits", PHOTOMETRIC_MINISBLACK, 8, 1),
        Layout("inverted grey 8 bits", PHOTOMETRIC_MINISWHITE, 8, 1),
        Layout("grey 16 bits", PHOTOMETRIC_MINISBLACK, 16, 1),
        Layout("inverted grey 16 bits", PHOTOMETRIC_MINISWHITE, 16, 1),
        Layout("grey and alpha 8 bits", PHOTOMETRIC_MINISBLACK, 8, 2, EXTRASAMPLE_UNASSALPHA),
        Layout("palette 1 bit", PHOTOMETRIC_PALETTE, 1, 1),
        Layout("palette 4 bits", PHOTOMETRIC_PALETTE, 4, 1),
        Layout("palette 8 bits", PHOTOMETRIC_PALETTE, 8, 1),
        Layout("RGB 8 bits", PHOTOMETRIC_RGB, 8, 3),
        Layout("RGBA 8 bits associated", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_ASSOCALPHA),
        Layout("RGBA 8 bits unassociated", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA),
        Layout("RGBA 8 bits unspecified", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNSPECIFIED),
        Layout("RGB 16 bits", PHOTOMETRIC_RGB, 16, 3),
        Layout("RGBA 16 bits associated", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_ASSOCALPHA),
        Layout("RGBA 16 bits unassociated", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA),
        Layout("CMYK 8 bits", PHOTOMETRIC_SEPARATED, 8, 4),
    };
    const std::pair<const char*, std::uint16_t> compressions[] = {{"none", COMPRESSION_NONE},
                                                                  {"LZW", COMPRESSION_LZW},
                                                                  {"deflate", COMPRESSION_ADOBE_DEFLATE},
                                                                  {"PackBits", COMPRESSION_PACKBITS}};
    std::vector<TiffLayout> layouts;
    for (const TiffLayout& kind : kinds)
        for (const auto& [name, compression] : compressions)
            for (const bool tiled : {false, true}) {
                // Libtiff reads back no uncompressed tile of fewer than 8 bits that it writes.
                if (tiled && compression == COMPRESSION_NONE && kind.Bits < 8) continue;
                TiffLayout layout = kind;
                layout.Compression = compression;
                layout.Tiled = tiled;
                layouts.push_back(layout);
            }
    return layouts;
}

std::string Describe(const TiffLayout& layout) {
    return std::string(layout.Name) + ", compression " + std::to_string(layout.Compression) +
           (layout.Tiled ? ", tiled" : ", strips") + (layout.Separate ? ", planes apart" : "") +
           (layout.Predictor != 1 ? ", predictor" : "") + (layout.Big ? ", BigTIFF" : "");
}

TEST(TiffParity, EveryLayoutGivesQtsPixels) {
    std::vector<TiffLayout> layouts = ParityLayouts();
    // Planes stored apart, predictors and one strip for the whole picture, on a few layouts.
    for (TiffLayout layout : {Layout("RGB 8 bits", PHOTOMETRIC_RGB, 8, 3),
                              Layout("RGBA 8 bits unassociated", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA)}) {
        layout.Separate = true;
        for (const bool tiled : {false, true}) {
            layout.Tiled = tiled;
            layout.Compression = COMPRESSION_LZW;
            layouts.push_back(layout);
        }
    }
    for (TiffLayout layout :
         {Layout("grey 8 bits", PHOTOMETRIC_MINISBLACK, 8, 1), Layout("RGB 16 bits", PHOTOMETRIC_RGB, 16, 3)}) {
        layout.Predictor = PREDICTOR_HORIZONTAL;
        layout.Compression = COMPRESSION_ADOBE_DEFLATE;
        layouts.push_back(layout);
        layout.Predictor = 1;
        layout.RowsPerStrip = layout.Height;
        layouts.push_back(layout);
    }
    // BigTIFF, as libtiff writes it.
    for (TiffLayout layout :
         {Layout("RGB 8 bits", PHOTOMETRIC_RGB, 8, 3), Layout("palette 4 bits", PHOTOMETRIC_PALETTE, 4, 1)}) {
        layout.Big = true;
        layout.Compression = COMPRESSION_LZW;
        layouts.push_back(layout);
    }
    // JPEG in TIFF goes through libtiff's reader for Qt as for the decoder: the same pixels.
    for (TiffLayout layout :
         {Layout("RGB 8 bits", PHOTOMETRIC_RGB, 8, 3), Layout("grey 8 bits", PHOTOMETRIC_MINISBLACK, 8, 1)})
        for (const bool tiled : {false, true}) {
            layout.Compression = COMPRESSION_JPEG;
            layout.RowsPerStrip = 16;
            layout.Tiled = tiled;
            layouts.push_back(layout);
        }
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(Describe(layout));
        testing::ScratchFile file("parity.tif");
        ASSERT_TRUE(testing::WriteTiff(file.Path(), layout));
        if (layout.Big) {
            ASSERT_EQ(file.Read().substr(0, 4), std::string("II+\0", 4));
        }
        const QImage expected = testing::QtPixels(file.Path());
        EXPECT_FALSE(expected.isNull()) << "Qt cannot read it";
        TiffDecoder decoder;
        testing::HeldRows rows;
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
        EXPECT_TRUE(outcome.Ok) << outcome.Error;
        if (expected.isNull() || !outcome.Ok) continue;
        EXPECT_EQ(FirstDifference(rows, expected), "");
    }
}

// 16-bit RGB with planes stored apart: Qt cannot read it; it must give what the same picture
// stored interleaved gives.
TEST(TiffParity, SixteenBitPlanesApartGiveTheInterleavedPixels) {
    for (const int samples : {3, 4})
        for (const bool tiled : {false, true}) {
            TiffLayout layout = Layout("RGB 16 bits", PHOTOMETRIC_RGB, 16, static_cast<std::uint16_t>(samples),
                                       samples == 4 ? EXTRASAMPLE_UNASSALPHA : 0, COMPRESSION_ADOBE_DEFLATE, tiled);
            SCOPED_TRACE(std::to_string(samples) + " samples" + (tiled ? ", tiled" : ""));
            testing::ScratchFile interleaved("interleaved.tif");
            testing::ScratchFile apart("apart.tif");
            ASSERT_TRUE(testing::WriteTiff(interleaved.Path(), layout));
            layout.Separate = true;
            ASSERT_TRUE(testing::WriteTiff(apart.Path(), layout));
            TiffDecoder decoder;
            testing::HeldRows expected, rows;
            ASSERT_TRUE(testing::DecodeFile(decoder, interleaved.Path(), expected).Ok);
            const DecodeOutcome outcome = testing::DecodeFile(decoder, apart.Path(), rows);
            ASSERT_TRUE(outcome.Ok) << outcome.Error;
            ASSERT_EQ(rows.Width(), expected.Width());
            for (int y = 0; y < rows.Height(); ++y)
                ASSERT_EQ(std::memcmp(rows.Row(y), expected.Row(y), static_cast<std::size_t>(rows.Width()) * 4), 0)
                    << "row " << y;
        }
}

}  // namespace
}  // namespace qelt::image
