// Files cut short or damaged: refused with a reason when the image data is broken or incomplete,
// decoded to the undamaged pixels when libpng only warns.

#include "image/decode/PictureLimits.h"
#include "tests/image/decode/png/PngBytes.h"
#include "tests/image/decode/png/PngDecoding.h"
#include "tests/image/decode/png/PngWriting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qelt::pngtest {
namespace {

using image::testing::HeldRows;

// The bytes of every row of `rows`, for comparing two decodes.
Bytes PixelsOf(const HeldRows& rows) {
    Bytes pixels;
    for (int y = 0; y < rows.Height(); ++y) pixels.insert(pixels.end(), rows.Row(y), rows.Row(y) + rows.Width() * 4);
    return pixels;
}

// Whether `error` is TruncatedText of some detail.
bool IsTruncatedText(const std::string& error) {
    const std::string blank = image::TruncatedText("");
    return error.rfind(blank.substr(0, blank.size() - 1), 0) == 0 && error.back() == ')';
}

PngPicture Picture(int width, int height, int colourType, int bitDepth, bool interlaced) {
    PngPicture p;
    p.Width = width;
    p.Height = height;
    p.ColourType = colourType;
    p.BitDepth = bitDepth;
    p.Interlaced = interlaced;
    return p;
}

// Cut after every byte: refused while the image data is incomplete, the whole picture once only
// IEND is missing (its pixels are all there and checked; viewers show such files).
TEST(PngDamageTest, EveryCutBeforeTheImageEndsIsRefused) {
    PngPicture palette = Picture(29, 9, PNG_COLOR_TYPE_PALETTE, 4, false);
    palette.PaletteEntries = 16;
    palette.Alphas = {0, 90, 180};
    PngPicture keyed = Picture(37, 11, PNG_COLOR_TYPE_GRAY, 1, false);
    keyed.Key = png_color_16{};
    const PngPicture files[] = {Picture(64, 33, PNG_COLOR_TYPE_RGB, 8, false),
                                Picture(31, 17, PNG_COLOR_TYPE_RGB_ALPHA, 16, true), palette, keyed,
                                Picture(13, 7, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true)};
    for (const PngPicture& p : files) {
        SCOPED_TRACE("colour type " + std::to_string(p.ColourType) + ", " + std::to_string(p.BitDepth) + " bits");
        const Bytes whole = EncodePng(p);
        HeldRows full;
        ASSERT_TRUE(DecodePng(whole, full).Ok);
        const std::size_t iend = whole.size() - 12;  // libpng writes nothing after the image data but IEND
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
            HeldRows rows;
            const image::DecodeOutcome outcome =
                DecodePng(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), rows);
            if (cut < iend) {
                ASSERT_FALSE(outcome.Ok);
                ASSERT_TRUE(IsTruncatedText(outcome.Error)) << outcome.Error;
            } else {
                ASSERT_TRUE(outcome.Ok) << outcome.Error;
                ASSERT_EQ(PixelsOf(rows), PixelsOf(full));
            }
        }
    }
}

// A 5 x 3 RGB picture made by hand: rows of filter 0, so damage can be put anywhere.
Bytes PlainRows(std::size_t extra = 0) {
    Bytes raw;
    for (int y = 0; y < 3; ++y) {
        raw.push_back(0);
        for (int i = 0; i < 15; ++i) raw.push_back(static_cast<std::uint8_t>(y * 40 + i * 7));
    }
    raw.insert(raw.end(), extra, 0x55);
    return raw;
}

Bytes PlainIhdr() { return IhdrData(5, 3, 8, PNG_COLOR_TYPE_RGB); }

Bytes Chunk(std::string_view type, const Bytes& data) {
    Bytes out;
    PutChunk(out, type, data);
    return out;
}

Bytes WithBadCrc(Bytes chunk) {
    chunk.back() ^= 0xFF;
    return chunk;
}

Bytes Text(std::string_view keyword, std::string_view text) {
    Bytes data(keyword.begin(), keyword.end());
    data.push_back(0);
    data.insert(data.end(), text.begin(), text.end());
    return data;
}

// The bytes from `offset` of the first chunk of `type` in `file` (its data when offset is 8).
std::size_t ChunkAt(const Bytes& file, std::string_view type) {
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::uint32_t length =
            static_cast<std::uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
        if (std::memcmp(&file[at + 4], type.data(), 4) == 0) return at;
        at += 12 + length;
    }
    return file.size();
}

struct DamageCase {
    const char* Name;
    Bytes File;
};

TEST(PngDamageTest, WhatLibpngOnlyWarnsAboutDecodesToTheSamePixels) {
    const Bytes plain = PngOf(PlainIhdr(), {}, ZlibStored(PlainRows()));
    HeldRows reference;
    ASSERT_TRUE(DecodePng(plain, reference).Ok);

    Bytes afterIend = plain;
    afterIend.insert(afterIend.end(), {'j', 'u', 'n', 'k', 0, 1, 2, 3});
    Bytes idatAfterTheImage = plain;
    const Bytes strayIdat = Chunk("IDAT", ZlibStored(Bytes(8, 1)));
    idatAfterTheImage.insert(idatAfterTheImage.end() - 12, strayIdat.begin(), strayIdat.end());
    Bytes textAfterTheImage = plain;
    const Bytes lateText = WithBadCrc(Chunk("tEXt", Text("Comment", "after the pixels")));
    textAfterTheImage.insert(textAfterTheImage.end() - 12, lateText.begin(), lateText.end());
    Bytes badZtxt = Text("Comment", "");
    badZtxt.insert(badZtxt.end(), {0, 0xDE, 0xAD, 0xBE, 0xEF});  // compression method 0, then no zlib stream

    // An APNG: the animation control and a frame control before the image data, a second frame
    // (fcTL, fdAT) after it. Qt 6.4 shows the default image, and so does the decoder.
    Bytes frameControl(26, 0);
    frameControl[7] = 5;   // width
    frameControl[11] = 3;  // height
    Bytes frameData = {0, 0, 0, 1};
    const Bytes secondFrame = ZlibStored(Bytes(48, 0));  // other pixels than the default image
    frameData.insert(frameData.end(), secondFrame.begin(), secondFrame.end());
    Bytes animationChunks = Chunk("acTL", {0, 0, 0, 2, 0, 0, 0, 0});
    const Bytes firstControl = Chunk("fcTL", frameControl);
    animationChunks.insert(animationChunks.end(), firstControl.begin(), firstControl.end());
    Bytes animated = PngOf(PlainIhdr(), animationChunks, ZlibStored(PlainRows()));
    Bytes later = Chunk("fcTL", frameControl);
    const Bytes laterData = Chunk("fdAT", frameData);
    later.insert(later.end(), laterData.begin(), laterData.end());
    animated.insert(animated.end() - 12, later.begin(), later.end());

    const DamageCase cases[] = {
        {"extra compressed data after the rows", PngOf(PlainIhdr(), {}, ZlibStored(PlainRows(20)))},
        {"bad CRC in tEXt", PngOf(PlainIhdr(), WithBadCrc(Chunk("tEXt", Text("Title", "x"))), ZlibStored(PlainRows()))},
        {"bad CRC in gAMA", PngOf(PlainIhdr(), WithBadCrc(Chunk("gAMA", {0, 0, 0xB1, 0x8F})), ZlibStored(PlainRows()))},
        {"zTXt that does not inflate", PngOf(PlainIhdr(), Chunk("zTXt", badZtxt), ZlibStored(PlainRows()))},
        {"unknown ancillary chunk", PngOf(PlainIhdr(), Chunk("quIt", Bytes(100, 7)), ZlibStored(PlainRows()))},
        {"junk after IEND", afterIend},
        {"an animation's chunks: its default image", animated},
        {"IDAT after the image data", idatAfterTheImage},
        {"damaged tEXt after the image data", textAfterTheImage},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        HeldRows rows;
        const image::DecodeOutcome outcome = DecodePng(c.File, rows);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        EXPECT_EQ(PixelsOf(rows), PixelsOf(reference));
    }
}

TEST(PngDamageTest, BrokenImageDataOrCriticalChunksAreRefused) {
    const Bytes stream = ZlibStored(PlainRows());
    Bytes badFilter = PlainRows();
    badFilter[16] = 5;  // the second row's filter
    Bytes badBlock = stream;
    badBlock[2] = 0x07;  // deflate block type 3 does not exist
    Bytes idatCrc = PngOf(PlainIhdr(), {}, stream);
    idatCrc[ChunkAt(idatCrc, "IDAT") + 8 + stream.size()] ^= 0xFF;
    Bytes ihdrCrc = PngOf(PlainIhdr(), {}, stream);
    ihdrCrc[8 + 8 + 13] ^= 0xFF;
    Bytes iendCrc = PngOf(PlainIhdr(), {}, stream);
    iendCrc.back() ^= 0xFF;
    const Bytes palette = Chunk("PLTE", {1, 2, 3, 4, 5, 6});
    Bytes wrongAdler = stream;
    wrongAdler.back() ^= 1;
    const Bytes plainRows = PlainRows();
    const Bytes shortRows(plainRows.begin(), plainRows.begin() + 40);  // of 48

    const DamageCase cases[] = {
        {"filter type 5", PngOf(PlainIhdr(), {}, ZlibStored(badFilter))},
        {"deflate block of type 3", PngOf(PlainIhdr(), {}, badBlock)},
        {"zlib stream that ends before the rows", PngOf(PlainIhdr(), {}, ZlibStored(shortRows))},
        {"wrong Adler-32 in the rows' IDAT", PngOf(PlainIhdr(), {}, wrongAdler)},
        {"bad CRC in IDAT", idatCrc},
        {"bad CRC in IHDR", ihdrCrc},
        {"bad CRC in IEND", iendCrc},
        {"bad CRC in PLTE",
         PngOf(IhdrData(5, 3, 8, PNG_COLOR_TYPE_PALETTE), WithBadCrc(palette), ZlibStored(Bytes(18, 0)))},
        {"palette picture without PLTE",
         PngOf(IhdrData(5, 3, 8, PNG_COLOR_TYPE_PALETTE), {}, ZlibStored(Bytes(18, 0)))},
        {"unknown critical chunk", PngOf(PlainIhdr(), Chunk("CRIT", Bytes(4, 0)), stream)},
        {"4-bit truecolour", PngOf(IhdrData(5, 3, 4, PNG_COLOR_TYPE_RGB), {}, stream)},
        {"no IDAT", PngOf(PlainIhdr(), {}, {})},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        HeldRows rows;
        const image::DecodeOutcome outcome = DecodePng(c.File, rows);
        EXPECT_FALSE(outcome.Ok);
        EXPECT_TRUE(IsTruncatedText(outcome.Error)) << outcome.Error;
    }
}

}  // namespace
}  // namespace qelt::pngtest
