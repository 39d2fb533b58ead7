// Our BMP reader against Qt's over every kind of BMP, and the files it must refuse.
#include "image/decode/formats/BmpDecoder.h"
#include "tests/image/decode/formats/BmpFiles.h"

#include "image/decode/PictureLimits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace qelt::image::testing {
namespace {

using formats::BmpDecoder;
using parity::Le;

// Builds BMP files byte by byte from a BmpLayout, decodes them from memory into HeldRows, and
// judges the outcome. Files that Qt reads must match Qt's pixels exactly, and files that Qt
// misreads are compared with Qt's reading of an equal file told in a plainer header. Broken files
// must come back with a reason. Each test draws its random palettes and rows from one
// parity::Sequence in the order the cases are written, so adding or moving a case can change the
// bytes of those after it. The last test decodes into a sink that takes some rows only and
// compares these with a full decode.
struct Case {
    std::string Name;
    Bytes File;
};

// Two 16-bit pixels in little-endian order. Together they are four bytes, which is a whole stored
// row of two pixels with no padding.
Bytes Masks16(std::uint16_t a, std::uint16_t b) {
    Bytes out;
    Le(out, a, 2);
    Le(out, b, 2);
    return out;
}

// Pictures that Qt reads, every kind once; sizes odd so that row padding and leftover bits show.
// One layout a case, on as few lines as it reads best.
// clang-format off
std::vector<Case> QtReadableBmps() {
    parity::Sequence s;
    std::vector<Case> cases;
    // The file is built at once. Fields a layout leaves out keep the defaults of BmpLayout: one
    // pixel of 24 bits, no compression, a 40-byte header. Braced initialisers run left to right,
    // so the palette is drawn from the sequence before the rows.
    const auto add = [&](std::string name, BmpLayout layout) { cases.push_back({std::move(name), BmpFile(layout)}); };
    // The 12-byte header goes with palettes of 3 bytes an entry and has 16-bit sizes. A width of
    // 13 at 1 bit uses 2 bytes of a 4-byte row and leaves 3 bits over. At 24 bits it uses 39 bytes
    // of 40.
    for (const int bits : {1, 4, 8, 24}) {
        add("core-" + std::to_string(bits), {.Width = 13, .Height = 7, .Bits = bits, .HeaderSize = 12,
                                             .Palette = bits <= 8 ? RandomPalette(s, 1 << bits, 3) : Bytes{},
                                             .Pixels = RandomRows(s, 13, 7, bits)});
    }
    // A width of 37 at 1 bit needs 5 bytes and is stored in 8, so a stride rounded to bytes
    // instead of to four of them would shear the picture.
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        add("info-" + std::to_string(bits), {.Width = 37, .Height = 11, .Bits = bits,
                                             .Palette = bits <= 8 ? RandomPalette(s, 1 << bits) : Bytes{},
                                             .Pixels = RandomRows(s, 37, 11, bits)});
        // The height goes into the header as -5 while the row data holds 5 rows. The first stored
        // row is then the top one, and a reader that kept the usual order would show the picture
        // upside down.
        add("info-top-down-" + std::to_string(bits), {.Width = 9, .Height = -5, .Bits = bits,
                                                      .Palette = bits <= 8 ? RandomPalette(s, 1 << bits) : Bytes{},
                                                      .Pixels = RandomRows(s, 9, 5, bits)});
    }
    // BmpFile writes no masks into a 64-byte header and fills what follows the first 40 bytes with
    // zeros, so the palette or pixels start at byte 78.
    add("os2-64-8", {.Width = 19, .Height = 6, .Bits = 8, .HeaderSize = 64, .Palette = RandomPalette(s, 256),
                     .Pixels = RandomRows(s, 19, 6, 8)});
    add("os2-64-24", {.Width = 5, .Height = 3, .Bits = 24, .HeaderSize = 64, .Pixels = RandomRows(s, 5, 3, 24)});
    // Short palettes: indices past the entries are black, a lone colour in 1 bit leaves white.
    add("short-palette-8", {.Width = 40, .Height = 4, .Bits = 8, .Palette = RandomPalette(s, 10), .ColoursUsed = 10,
                            .Pixels = RandomRows(s, 40, 4, 8)});
    add("short-palette-4", {.Width = 21, .Height = 3, .Bits = 4, .Palette = RandomPalette(s, 5), .ColoursUsed = 5,
                            .Pixels = RandomRows(s, 21, 3, 4)});
    add("one-colour-1", {.Width = 20, .Height = 2, .Bits = 1, .Palette = RandomPalette(s, 1), .ColoursUsed = 1,
                         .Pixels = RandomRows(s, 20, 2, 1)});
    // Entries are stored blue, green, red, unused, so index 0 is the light colour with red 230,
    // green 240 and blue 250. It shows that a clear bit takes the first entry, not the darker one.
    add("bright-first-1", {.Width = 12, .Height = 2, .Bits = 1, .Palette = {250, 240, 230, 0, 5, 6, 7, 0},
                           .Pixels = RandomRows(s, 12, 2, 1)});
    // Qt warns of the entries past two and shows the picture; today's tool took the warning for damage.
    add("four-colours-1", {.Width = 12, .Height = 3, .Bits = 1, .Palette = RandomPalette(s, 4), .ColoursUsed = 4,
                           .Pixels = RandomRows(s, 12, 3, 1)});
    // A 4-bit index reaches entry 15 at most, so 24 of the 40 entries can never be shown. They
    // still take up room: the pixels start at 14 + 40 + 160 = 214, not after 16 entries.
    add("long-palette-4", {.Width = 8, .Height = 2, .Bits = 4, .Palette = RandomPalette(s, 40), .ColoursUsed = 40,
                           .Pixels = RandomRows(s, 8, 2, 4)});
    // 16 and 32 bits: the fixed layouts and bit fields, after the header and inside it.
    add("fields-565", {.Width = 15, .Height = 4, .Bits = 16, .Compression = 3, .Masks = {0xF800, 0x07E0, 0x001F, 0},
                       .MasksAfterHeader = true, .Pixels = RandomRows(s, 15, 4, 16)});
    // Four bits a channel must be widened to eight. The top four bits of each pixel are random but
    // belong to no mask, so they must not leak into a colour.
    add("fields-444", {.Width = 6, .Height = 3, .Bits = 16, .Compression = 3, .Masks = {0x0F00, 0x00F0, 0x000F, 0},
                       .MasksAfterHeader = true, .Pixels = RandomRows(s, 6, 3, 16)});
    // Red sits in the lowest byte here, the reverse of the plain 32-bit layout. A reader that
    // ignored the masks would swap red and blue.
    add("fields-32-bgr", {.Width = 7, .Height = 3, .Bits = 32, .Compression = 3,
                          .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, .MasksAfterHeader = true,
                          .Pixels = RandomRows(s, 7, 3, 32)});
    add("v4-32-alpha", {.Width = 11, .Height = 5, .Bits = 32, .Compression = 3, .HeaderSize = 108,
                        .Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, .Pixels = RandomRows(s, 11, 5, 32)});
    // The same masks as above but with compression 0, so the header names an alpha field without
    // declaring bit fields. The comparison with Qt settles what becomes of the fourth byte.
    add("v4-32-rgb-alpha", {.Width = 11, .Height = 5, .Bits = 32, .HeaderSize = 108,
                            .Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, .Pixels = RandomRows(s, 11, 5, 32)});
    // The alpha mask covers only the low four bits of the top byte, and compression is 0 again.
    add("v4-32-rgb-low-alpha", {.Width = 4, .Height = 2, .Bits = 32, .HeaderSize = 108,
                                .Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x0F000000}, .Pixels = RandomRows(s, 4, 2, 32)});
    // Alpha is the single bit 0x8000, next to three colour fields of five bits.
    add("v4-1555", {.Width = 9, .Height = 3, .Bits = 16, .Compression = 3, .HeaderSize = 108,
                    .Masks = {0x7C00, 0x03E0, 0x001F, 0x8000}, .Pixels = RandomRows(s, 9, 3, 16)});
    // Compression 0 with 5-6-5 masks in the header. 0xFFFF is white in either layout, but 0x7FFF
    // tells them apart: as 5-5-5 it is white, as 5-6-5 its red is 15 of 31 while green and blue
    // are full.
    add("v4-16-rgb", {.Width = 2, .Height = 1, .Bits = 16, .HeaderSize = 108, .Masks = {0xF800, 0x07E0, 0x001F, 0},
                      .Pixels = Masks16(0xFFFF, 0x7FFF)});
    // The alpha mask points at a fourth byte that a 24-bit pixel doesn't have.
    add("v4-24-alpha-mask", {.Width = 6, .Height = 2, .Bits = 24, .HeaderSize = 108,
                             .Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, .Pixels = RandomRows(s, 6, 2, 24)});
    // The masks put the stored bytes in the order alpha, red, green, blue, so alpha comes first in
    // memory. The negative height adds top-down rows to the longest header.
    add("v5-32-alpha", {.Width = 3, .Height = -4, .Bits = 32, .Compression = 3, .HeaderSize = 124,
                        .Masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}, .Pixels = RandomRows(s, 3, 4, 32)});
    add("v5-8", {.Width = 10, .Height = 3, .Bits = 8, .HeaderSize = 124, .Palette = RandomPalette(s, 256),
                 .Pixels = RandomRows(s, 10, 3, 8)});
    // A red mask of zero has no lowest bit to shift by and no width to scale from, so it must be
    // handled apart from the other fields.
    add("v5-4-fields-zero-red", {.Width = 4, .Height = 2, .Bits = 32, .Compression = 3, .HeaderSize = 124,
                                 .Masks = {0, 0x0000FF00, 0x000000FF, 0}, .Pixels = RandomRows(s, 4, 2, 32)});
    // Where the pixels start: past a gap, or an offset pointing back into the headers.
    add("offset-past-gap", {.Width = 5, .Height = 2, .Bits = 24, .Pixels = RandomRows(s, 5, 2, 24), .Gap = {1, 2, 3, 4, 5}});
    // Offset 20 lies inside the info header, which fills bytes 14 to 53. The pixels themselves are
    // stored after the full palette, at 14 + 40 + 1024 = 1078.
    add("offset-backwards", {.Width = 5, .Height = 2, .Bits = 8, .Palette = RandomPalette(s, 256),
                             .Pixels = RandomRows(s, 5, 2, 8), .DataOffset = 20});
    // Run-length data: runs, absolute stretches, odd widths; bottom-up and top-down.
    for (const int bits : {8, 4}) {
        // 256 or 16, used both for the palette's size and as the bound of the indices, so in the
        // first two cases every index has an entry.
        const int colours = 1 << bits;
        const std::string b = std::to_string(bits);
        // Compression 1 is run-length data of 8 bits and 2 that of 4 bits. At 4 bits the odd width
        // of 45 makes a run or stretch end in the middle of a byte.
        add("rle" + b, {.Width = 45, .Height = 9, .Bits = bits, .Compression = bits == 8 ? 1u : 2u,
                        .Palette = RandomPalette(s, colours), .Pixels = RleData(RandomIndexRows(s, 45, 9, colours), bits)});
        add("rle" + b + "-top-down", {.Width = 8, .Height = -3, .Bits = bits, .Compression = bits == 8 ? 1u : 2u,
                                      .Palette = RandomPalette(s, colours), .Pixels = RleData(RandomIndexRows(s, 8, 3, colours), bits)});
        // The indices are drawn from the full range while only three entries exist, so lookups
        // past the palette are met inside runs too.
        add("rle" + b + "-short-palette", {.Width = 7, .Height = 2, .Bits = bits, .Compression = bits == 8 ? 1u : 2u,
                                           .Palette = RandomPalette(s, 3), .ColoursUsed = 3,
                                           .Pixels = RleData(RandomIndexRows(s, 7, 2, colours), bits)});
    }
    // A run longer than the first row is cut at its end; a delta within the last row overwrites nothing unset.
    add("rle8-long-run", {.Width = 4, .Height = 2, .Bits = 8, .Compression = 1, .Palette = RandomPalette(s, 4), .ColoursUsed = 4,
                          .Pixels = {9, 1, 0, 0, 4, 2, 0, 1}});
    // Four pixels of index 1 fill the only row, then a delta of 9 across and 0 up points beyond
    // its end, and one pixel of index 3 follows. No pixel is left unset, so this must be read,
    // unlike the deltas in the refusal test below.
    add("rle8-delta-back-in-row", {.Width = 4, .Height = 1, .Bits = 8, .Compression = 1, .Palette = RandomPalette(s, 4), .ColoursUsed = 4,
                                   .Pixels = {4, 1, 0, 2, 9, 0, 1, 3, 0, 1}});
    return cases;
}
// clang-format on

TEST(BmpDecoderTest, GivesQtsPixelsForEveryKind) {
    // One decoder reads all the files in turn, so anything it kept from one picture, such as a
    // palette or masks, would show up in the next.
    BmpDecoder decoder;
    for (const Case& c : QtReadableBmps()) {
        SCOPED_TRACE(c.Name);
        // Claims sees the first 32 bytes at most, and the size passed never exceeds what the file
        // holds.
        ASSERT_TRUE(decoder.Claims(c.File.data(), std::min<std::size_t>(c.File.size(), 32)));
        const Decoded d = Decode(decoder, c.File);
        ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
        EXPECT_TRUE(d.Rows->Complete());
        // FirstDifference also returns a text when Qt can't read the file or the sizes differ, so
        // an empty string means Qt read it and all pixels agree.
        EXPECT_EQ(FirstDifference(*d.Rows, QtPixels(c.File, "bmp")), "");
    }
}

// Files Qt misreads read as the same picture told plainly: header kinds whose size fields are not
// where Qt's older kinds keep them, and a palette that leaves out colours and says so only by where
// the pixels start.
TEST(BmpDecoderTest, ReadsWhatQtMisreadsAsItsPlainEqual) {
    parity::Sequence s;
    // The rows are shared by both files of a case, so that a difference can come only from how the
    // headers are read.
    const Bytes rows24 = RandomRows(s, 7, 3, 24);
    const Bytes rows32 = RandomRows(s, 5, 4, 32);
    // Sixteen entries for 8-bit pixels. With ColoursUsed 0 the header stands for 256, but the
    // pixels start at 14 + 40 + 64 = 118, which leaves room for 16. The equal file states 16
    // outright.
    const Bytes palette = RandomPalette(s, 16);
    const Bytes rows8 = RandomRows(s, 6, 2, 8);
    // Stored byte order alpha, red, green, blue. No channel sits where the plain 32-bit layout has
    // it, so masks that were missed would show.
    const std::array<std::uint32_t, 4> masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
    // Kind goes to our decoder and Equal to Qt. For the 52-byte header the two files differ in the
    // header size field alone: 40 bytes plus three masks of 4 take the same 52 bytes.
    const struct {
        const char* Name;
        BmpLayout Kind;
        BmpLayout Equal;
    } cases[] = {
        {"os2-16",
         {.Width = 7, .Height = 3, .HeaderSize = 16, .Pixels = rows24},
         {.Width = 7, .Height = 3, .Pixels = rows24}},
        {"os2-20",
         {.Width = 7, .Height = -3, .HeaderSize = 20, .Pixels = rows24},
         {.Width = 7, .Height = -3, .Pixels = rows24}},
        {"v2-52-fields",
         {.Width = 5, .Height = 4, .Bits = 32, .Compression = 3, .HeaderSize = 52, .Masks = masks, .Pixels = rows32},
         {.Width = 5,
          .Height = 4,
          .Bits = 32,
          .Compression = 3,
          .Masks = masks,
          .MasksAfterHeader = true,
          .Pixels = rows32}},
        {"v3-56-alpha",
         {.Width = 5, .Height = 4, .Bits = 32, .Compression = 3, .HeaderSize = 56, .Masks = masks, .Pixels = rows32},
         {.Width = 5, .Height = 4, .Bits = 32, .Compression = 3, .HeaderSize = 108, .Masks = masks, .Pixels = rows32}},
        {"palette cut by the offset",
         {.Width = 6, .Height = 2, .Bits = 8, .Palette = palette, .Pixels = rows8},
         {.Width = 6, .Height = 2, .Bits = 8, .Palette = palette, .ColoursUsed = 16, .Pixels = rows8}},
    };
    BmpDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Decoded d = Decode(decoder, BmpFile(c.Kind));
        ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
        EXPECT_EQ(FirstDifference(*d.Rows, QtPixels(BmpFile(c.Equal), "bmp")), "");
    }
}

// Qt makes a field wider than 8 bits black; its top 8 bits are kept instead.
TEST(BmpDecoderTest, KeepsTheTopBitsOfWideMasks) {
    Bytes pixel;
    // Three fields of ten bits: red 1023, green 512, blue 255. Keeping the top eight bits divides
    // by four, which gives 255, 128 and 63.
    Le(pixel, 0x3FFu << 20 | 0x200u << 10 | 0x0FFu, 4);
    // The decoder is a temporary that lives until the end of this statement, which is long enough
    // because Decoded owns its rows.
    const Decoded d = Decode(*std::make_unique<BmpDecoder>(), BmpFile({.Bits = 32,
                                                                       .Compression = 3,
                                                                       .Masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0},
                                                                       .MasksAfterHeader = true,
                                                                       .Pixels = pixel}));
    ASSERT_TRUE(d.Outcome.Ok) << d.Outcome.Error;
    const std::uint8_t* p = d.Rows->Pixel(0, 0);
    // Alpha is 255 because there is no alpha mask. The outer parentheses keep the macro from
    // splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{255, 128, 63, 255}));
}

// Run-length data that leaves any pixel unset is refused: Qt shows whatever memory held there.
TEST(BmpDecoderTest, RefusesRunLengthDataThatLeavesPixelsUnset) {
    parity::Sequence s;
    // Data is the raw run-length stream, stored bottom row first. In "short line" a run of 3 and
    // an end of line leave the fourth pixel unset. In "delta over pixels" one pixel is set, two
    // are skipped and the last is set. In "rle4 short line" the run 4, 0x12 gives 1, 2, 1, 2 and
    // leaves the fifth.
    const struct {
        const char* Name;
        int Width, Height, Bits;
        Bytes Data;
    } cases[] = {
        {"end of bitmap only", 16, 16, 8, {0, 1}},
        {"end of bitmap before the last row", 4, 2, 8, {4, 1, 0, 0, 0, 1}},
        {"end of bitmap in a row", 4, 1, 8, {3, 1, 0, 1}},
        {"short line", 4, 2, 8, {3, 1, 0, 0, 4, 1, 0, 1}},
        {"delta over pixels", 4, 1, 8, {1, 1, 0, 2, 2, 0, 1, 1, 0, 1}},
        {"delta over rows", 4, 3, 8, {4, 1, 0, 2, 0, 2, 4, 1, 0, 1}},
        {"delta to the next row mid-way", 4, 2, 8, {4, 1, 0, 2, 1, 1, 3, 1, 0, 1}},
        {"rle4 end of bitmap only", 5, 3, 4, {0, 1}},
        {"rle4 short line", 5, 1, 4, {4, 0x12, 0, 1}},
    };
    BmpDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The palette is complete for the depth, so the runs are the only thing wrong with the
        // file.
        const Bytes file = BmpFile({.Width = c.Width,
                                    .Height = c.Height,
                                    .Bits = c.Bits,
                                    .Compression = c.Bits == 8 ? 1u : 2u,
                                    .Palette = RandomPalette(s, 1 << c.Bits),
                                    .Pixels = c.Data});
        const Decoded d = Decode(decoder, file);
        EXPECT_FALSE(d.Outcome.Ok);
        // The word is checked so that a refusal for some other reason, such as a bad header,
        // doesn't pass for this one.
        EXPECT_NE(d.Outcome.Error.find("undefined"), std::string::npos) << d.Outcome.Error;
    }
    // The file of today's tool that gave a different page image on each run.
    const Bytes endOnly = BmpFile(
        {.Width = 16, .Height = 16, .Bits = 8, .Compression = 1, .Palette = RandomPalette(s, 256), .Pixels = {0, 1}});
    // 14 + 40 + 256 * 4 + 2 = 1080, which pins the shape of the built file.
    EXPECT_EQ(endOnly.size(), 1080u);
    EXPECT_FALSE(Decode(decoder, endOnly).Outcome.Ok);
}

// Every cut copy is refused, whatever is cut: the headers, the palette, the rows, the runs.
TEST(BmpDecoderTest, RefusesEveryCutCopy) {
    parity::Sequence s;
    // The last bytes matter in each file. The 24-bit rows are 15 bytes padded to 16, so the
    // shortest cut takes only padding. The last case ends its final line before the end of bitmap,
    // so a cut of two bytes leaves every pixel set and must be refused all the same.
    const Case files[] = {
        {"24 bits", BmpFile({.Width = 5, .Height = 3, .Pixels = RandomRows(s, 5, 3, 24)})},
        {"8 bits top-down", BmpFile({.Width = 6,
                                     .Height = -2,
                                     .Bits = 8,
                                     .Palette = RandomPalette(s, 4),
                                     .ColoursUsed = 4,
                                     .Pixels = RandomRows(s, 6, 2, 8)})},
        {"v4 bit fields", BmpFile({.Width = 3,
                                   .Height = 2,
                                   .Bits = 16,
                                   .Compression = 3,
                                   .HeaderSize = 108,
                                   .Masks = {0x7C00, 0x03E0, 0x001F, 0x8000},
                                   .Pixels = RandomRows(s, 3, 2, 16)})},
        {"40 bytes with masks", BmpFile({.Width = 2,
                                         .Height = 2,
                                         .Bits = 32,
                                         .Compression = 3,
                                         .Masks = {0xFF, 0xFF00, 0xFF0000, 0},
                                         .MasksAfterHeader = true,
                                         .Pixels = RandomRows(s, 2, 2, 32)})},
        {"core", BmpFile({.Width = 4,
                          .Height = 2,
                          .Bits = 4,
                          .HeaderSize = 12,
                          .Palette = RandomPalette(s, 16, 3),
                          .Pixels = RandomRows(s, 4, 2, 4)})},
        {"rle8", BmpFile({.Width = 30,
                          .Height = 4,
                          .Bits = 8,
                          .Compression = 1,
                          .Palette = RandomPalette(s, 16),
                          .ColoursUsed = 16,
                          .Pixels = RleData(RandomIndexRows(s, 30, 4, 16), 8)})},
        {"rle4", BmpFile({.Width = 13,
                          .Height = 3,
                          .Bits = 4,
                          .Compression = 2,
                          .Palette = RandomPalette(s, 16),
                          .Pixels = RleData(RandomIndexRows(s, 13, 3, 16), 4)})},
        {"rle8 ending its last line before the end of bitmap", BmpFile({.Width = 4,
                                                                        .Height = 2,
                                                                        .Bits = 8,
                                                                        .Compression = 1,
                                                                        .Palette = RandomPalette(s, 4),
                                                                        .ColoursUsed = 4,
                                                                        .Pixels = {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}})},
    };
    BmpDecoder decoder;
    for (const Case& f : files) {
        SCOPED_TRACE(f.Name);
        // The whole file has to decode first, or the refusals below would prove nothing about the
        // cut.
        ASSERT_TRUE(Decode(decoder, f.File).Outcome.Ok);
        // Starts at 0, the empty file. Should fmemopen not open that, Decode reports an error text
        // of its own and both checks below still apply.
        for (std::size_t cut = 0; cut < f.File.size(); ++cut) {
            // The copy holds exactly the bytes before the cut, not the full buffer with a shorter
            // length.
            const Decoded d = Decode(decoder, Bytes(f.File.begin(), f.File.begin() + static_cast<std::ptrdiff_t>(cut)));
            EXPECT_FALSE(d.Outcome.Ok) << "cut at " << cut << " of " << f.File.size();
            EXPECT_FALSE(d.Outcome.Error.empty());
        }
    }
}

TEST(BmpDecoderTest, RefusesWhatItCannotShowWithTheReason) {
    parity::Sequence s;
    // Layouts start from the valid defaults of 1 x 1 at 24 bits, for which four bytes are one
    // padded row. "One row of two" needs two rows of 8 bytes and holds one. Says is a fragment of
    // the message that names the fault.
    const struct {
        const char* Name;
        BmpLayout Layout;
        const char* Says;
    } cases[] = {
        {"no width", {.Width = 0, .Pixels = {0, 0, 0, 0}}, "claims a size of 0 x 1"},
        {"no height", {.Height = 0, .Pixels = {0, 0, 0, 0}}, "claims a size of 1 x 0"},
        {"a huge claim in a tiny file", {.Width = 100000, .Height = 100000, .Pixels = {0, 0, 0, 0}}, "megapixels"},
        {"2 bits", {.Bits = 2, .Pixels = {0, 0, 0, 0}}, "2 bits a pixel"},
        {"jpeg inside", {.Compression = 4, .Pixels = {0, 0, 0, 0}}, "JPEG"},
        {"rle8 on 4 bits", {.Bits = 4, .Compression = 1, .Palette = RandomPalette(s, 16), .Pixels = {0, 1}}, "RLE8"},
        {"bit fields on 24 bits", {.Compression = 3, .MasksAfterHeader = true, .Pixels = {0, 0, 0, 0}}, "bit fields"},
        {"a palette past 256",
         {.Bits = 8, .Palette = RandomPalette(s, 257), .ColoursUsed = 257, .Pixels = {0, 0, 0, 0}},
         "257 colours"},
        {"a header of no kind", {.HeaderSize = 100, .Pixels = {0, 0, 0, 0}}, "header of 100 bytes"},
        {"one row of two", {.Width = 2, .Height = 2, .Pixels = RandomRows(s, 2, 1, 24)}, "1 of its 2 rows"},
    };
    BmpDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Decoded d = Decode(decoder, BmpFile(c.Layout));
        EXPECT_FALSE(d.Outcome.Ok);
        EXPECT_NE(d.Outcome.Error.find(c.Says), std::string::npos) << d.Outcome.Error;
        // The refusal has to come before the sink is begun, even where the header is sound and
        // only the rows run short.
        EXPECT_EQ(d.Rows->Begins(), 0);
    }
    // The file is a valid single pixel. Frames count from 0, so asking for frame 1 is what makes
    // it fail.
    const Decoded second = Decode(decoder, BmpFile({.Pixels = {1, 2, 3, 0}}), 1);
    EXPECT_FALSE(second.Outcome.Ok);
    EXPECT_EQ(second.Outcome.Error, FramePastTheLastText(1, 1));
}

// A sink that wants some rows only gets those, the same as in a full decode.
class SomeRows final : public RowSink {
public:
    void Begin(const RowLayout& layout) override { rows_.Begin(layout); }
    // Rows 1, 4 and 7 of ten, so the first and last rows are among those skipped.
    bool Wants(int y) const override { return y % 3 == 1; }
    void Take(int y, const std::uint8_t* rgba) override {
        // An unwanted row is counted and still passed on, so the test can report it afterwards.
        if (!Wants(y)) ++stray_;
        rows_.Take(y, rgba);
    }
    // Rows are left out on purpose here, so the sink never calls itself incomplete.
    bool Complete() const override { return true; }
    HeldRows rows_;
    int stray_ = 0;
};

TEST(BmpDecoderTest, HandsOverOnlyTheRowsTheSinkWants) {
    parity::Sequence s;
    BmpDecoder decoder;
    // One plain file and one run-length file. In the second, a row's start is known only by
    // walking the runs before it, so skipped rows must still be parsed.
    for (const Bytes& file : {BmpFile({.Width = 9, .Height = 10, .Pixels = RandomRows(s, 9, 10, 24)}),
                              BmpFile({.Width = 9,
                              .Height = 10,
                              .Bits = 8,
                              .Compression = 1,
                              .Palette = RandomPalette(s, 256),
                              .Pixels = RleData(RandomIndexRows(s, 9, 10, 256), 8)})}) {
        const Decoded full = Decode(decoder, file);
        ASSERT_TRUE(full.Outcome.Ok);
        SomeRows some;
        // Opened by hand because the Decode helper always supplies its own HeldRows. The stream is
        // read-only, so the const_cast leads to no write.
        std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(file.data()), file.size(), "rb");
        ASSERT_TRUE(decoder.Decode({stream, file.size()}, 0, {}, some).Ok);
        std::fclose(stream);
        EXPECT_EQ(some.stray_, 0);
        // Visits the same rows as Wants and compares 9 pixels of 4 bytes in each.
        for (int y = 1; y < 10; y += 3) EXPECT_EQ(std::memcmp(some.rows_.Row(y), full.Rows->Row(y), 9 * 4), 0) << y;
    }
}

}  // namespace
}  // namespace qelt::image::testing
