// TIFFs cut short, broken or claiming far more than they hold: refused with a reason.
#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/PictureWork.h"
#include "image/decode/tiff/TiffDecoder.h"
#include "tests/image/FormatDecoding.h"
#include "tests/image/HeldRows.h"
#include "tests/image/decode/tiff/TiffWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qelt::image {
namespace {

// Feeds TiffDecoder damaged, oddly written and oversized TIFFs, and checks whether each one
// decodes and how a refusal is worded. Files from WriteTiff are cut short or have one tag patched;
// ClaimingTiff builds a single strip whose directory promises too much; HandMadeTiff builds page,
// strip, row and tile counts on either side of a limit. Each goes through a scratch file to
// DecodeFile together with a row sink, HeldRows or the counting SparseRows. The two tests of
// oversized files also check that no picture memory stays in use. IsTruncation compares just the
// opening words of an error, so the detail inside the brackets may vary.
bool IsTruncation(const std::string& error) { return error.rfind("the file is truncated or corrupt (", 0) == 0; }

// Five compressions, strips or tiles, and the directory behind or in front of the data make twenty
// files. Each is decoded whole and then at forty cuts, so 800 shortened files must be refused.
TEST(TiffRefusal, CopiesCutAnywhereAreRefused) {
    const std::pair<const char*, std::uint16_t> compressions[] = {{"deflate", COMPRESSION_ADOBE_DEFLATE},
                                                                  {"LZW", COMPRESSION_LZW},
                                                                  {"JPEG", COMPRESSION_JPEG},
                                                                  {"PackBits", COMPRESSION_PACKBITS},
                                                                  {"none", COMPRESSION_NONE}};
    for (const auto& [name, compression] : compressions)
        for (const bool tiled : {false, true})
            for (const bool directoryFirst : {false, true}) {
                testing::TiffLayout layout;
                layout.Compression = compression;
                layout.Tiled = tiled;
                // libtiff's JPEG codec wants strips whose height is a multiple of 8 rows, which
                // the layout's default of 7 is not. Tiled layouts ignore this field.
                layout.RowsPerStrip = 16;
                testing::ScratchFile whole("whole.tif");
                ASSERT_TRUE(testing::WriteTiff(whole.Path(), layout));
                std::string bytes = whole.Read();
                // libtiff puts the directory behind the pixels, so a cut there takes the directory
                // away. With the directory in front, most of the cuts leave it readable and the
                // missing pixels have to be noticed instead.
                if (directoryFirst) bytes = testing::DirectoryFirst(bytes);
                // One decoder serves the whole file and all its cuts, so anything a refusal left
                // behind could show up in the next decode.
                TiffDecoder decoder;
                {
                    // The scratch file still holds libtiff's own order, so the rearranged bytes
                    // have to be written back before the control decode. That decode shows that a
                    // later refusal comes from the cut and not from the layout.
                    whole.Write(bytes);
                    testing::HeldRows rows;
                    const DecodeOutcome outcome = testing::DecodeFile(decoder, whole.Path(), rows);
                    ASSERT_TRUE(outcome.Ok) << name << ": the whole file is refused: " << outcome.Error;
                }
                // Forty cuts spread over the file (its last byte may be padding).
                for (std::size_t i = 1; i <= 40; ++i) {
                    // Multiplying before dividing spreads the cuts evenly: a file of 4100 bytes is
                    // cut at 100, 200 and so on up to 4000. Dividing by 41 rather than 40 keeps
                    // the last cut short of the full size.
                    const std::size_t cut = bytes.size() * i / 41;
                    testing::ScratchFile file("cut.tif");
                    file.Write(bytes.substr(0, cut));
                    testing::HeldRows rows;
                    const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
                    EXPECT_FALSE(outcome.Ok)
                        << name << (tiled ? " tiled" : " strips") << (directoryFirst ? ", directory first" : "")
                        << ": cut at " << cut << " of " << bytes.size() << " is accepted";
                    // Being refused is not enough: the reason must be truncation, not some other
                    // complaint that the shortened bytes happen to trigger.
                    EXPECT_TRUE(IsTruncation(outcome.Error)) << outcome.Error;
                }
            }
}

// The directory's last entry given another tag number: `tag`, and its byte order kept little-endian.
std::string WithLastTag(std::string bytes, std::uint16_t tag) {
    // Reads four bytes, lowest first. The cast to an unsigned byte matters where char is signed: a
    // byte of 0x80 or more would otherwise be sign-extended and set all the higher bits.
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    // Bytes 4 to 7 of a classic TIFF header hold the offset of the first directory.
    const std::size_t ifd = u32(4);
    const std::size_t entries = static_cast<std::uint8_t>(bytes[ifd]) |
                                static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[ifd + 1])) << 8;
    // A directory is a two-byte entry count followed by entries of 12 bytes. With the directory at
    // 1808 and 10 entries, the last one starts at 1808 + 2 + 108 = 1918.
    const std::size_t last = ifd + 2 + 12 * (entries - 1);
    // Just the tag number changes; the entry keeps its type, count and value. Tag 65000 is stored
    // as E8 FD and tag 254 as FE 00.
    bytes[last] = static_cast<char>(tag);
    bytes[last + 1] = static_cast<char>(tag >> 8);
    return bytes;
}

// What libtiff only warns about and reads through, viewers open: so does the decoder.
TEST(TiffRefusal, WarningsAreNoRefusal) {
    testing::TiffLayout layout;
    layout.Width = 30;
    layout.Height = 20;
    testing::ScratchFile whole("whole.tif");
    ASSERT_TRUE(testing::WriteTiff(whole.Path(), layout));
    const std::string bytes = whole.Read();
    // Entries should rise by tag number. 65000 in the last place keeps that order but is unknown,
    // while 254 is a known tag that there follows larger ones.
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"an unknown private tag", WithLastTag(bytes, 65000)},
        {"tags out of order", WithLastTag(bytes, 254)},
    };
    for (const auto& c : cases) {
        testing::ScratchFile file("warned.tif");
        file.Write(c.Bytes);
        TiffDecoder decoder;
        testing::HeldRows rows;
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
        EXPECT_TRUE(outcome.Ok) << c.Name << ": " << outcome.Error;
        // Qt reads the same patched file, so the comparison covers the pixels as well as the
        // acceptance.
        const QImage expected = testing::QtPixels(file.Path());
        ASSERT_FALSE(expected.isNull()) << c.Name;
        // Rows are compared just after a successful decode, so a refusal is reported once and not
        // again for each row. A row is 30 pixels of 4 bytes.
        for (int y = 0; y < rows.Height() && outcome.Ok; ++y)
            EXPECT_EQ(std::memcmp(rows.Row(y), expected.constScanLine(y), 30 * 4), 0) << c.Name << ", row " << y;
    }
}

// Wants every 64th row and keeps nothing, as a preview does with a big picture.
class SparseRows final : public RowSink {
public:
    void Begin(const RowLayout& layout) override { height_ = layout.Height; }
    // The last row is wanted even when it is no multiple of 64; Complete must count by this same
    // rule.
    bool Wants(int y) const override { return y % 64 == 0 || y == height_ - 1; }
    void Take(int, const std::uint8_t*) override { ++taken_; }
    // Rounding height / 64 up gives the multiples of 64, and one more is added when the last row
    // is not among them. For 11000 rows that is 172 + 1 = 173; for 65 rows it is 2, as row 64 is
    // both. The count starts at zero with the object and Begin does not reset it, so each decode
    // needs a new sink.
    bool Complete() const override { return taken_ == (height_ + 63) / 64 + ((height_ - 1) % 64 != 0 ? 1 : 0); }

private:
    int height_ = 0;
    int taken_ = 0;
};

// A tiny directory-first TIFF: `width` x `height` 8-bit grey in one strip of `stripBytes` claimed bytes
// at offset 8 + directory, `data` behind it.
std::string ClaimingTiff(std::uint32_t width, std::uint32_t height, std::uint32_t stripBytes, std::uint16_t compression,
                         const std::string& data) {
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end. It reads: little-endian, 42, first directory at offset 8.
    std::string out("II*\0\x08\0\0\0", 8);
    const auto put16 = [&](std::uint32_t v) { out += static_cast<char>(v), out += static_cast<char>(v >> 8); };
    const auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    // Must equal the number of entry calls below, since both the stored count and dataAt are
    // worked out from it.
    const std::uint32_t entries = 8;
    // Header, entry count, eight entries and the link to the next directory: 8 + 2 + 96 + 4 = 110.
    // With 4096 bytes of data the file is 4206 bytes long, the size quoted in the JPEG errors
    // below.
    const std::uint32_t dataAt = 8 + 2 + 12 * entries + 4;
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        // A SHORT sits in the first two bytes of the four-byte value field, and the other two are
        // filled so that the entry stays 12 bytes long.
        put16(tag), put16(type), put32(1), type == TIFF_SHORT ? (put16(value), put16(0)) : put32(value);
    };
    put16(entries);
    entry(TIFFTAG_IMAGEWIDTH, TIFF_LONG, width);
    entry(TIFFTAG_IMAGELENGTH, TIFF_LONG, height);
    entry(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8);
    entry(TIFFTAG_COMPRESSION, TIFF_SHORT, compression);
    entry(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISBLACK);
    entry(TIFFTAG_STRIPOFFSETS, TIFF_LONG, dataAt);
    entry(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, height);
    entry(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, stripBytes);
    put32(0);
    return out + data;
}

TEST(TiffRefusal, HugeClaimsInSmallFilesAreRefused) {
    const std::string zeros(4096, '\0');
    // In PackBits 0x81 repeats the next byte 128 times, so 4096 such bytes unpack to 262,144, far
    // below 110 million. For JPEG, 10000 x 11000 pixels make 1250 x 1375 = 1,718,750 blocks of 8 x
    // 8; at one bit each that is 214,843 whole bytes.
    const struct {
        const char* Name;
        std::string Bytes;
        // Empty stands for any truncation error; otherwise the text must match exactly.
        std::string Error;
    } cases[] = {
        {"zero width", ClaimingTiff(0, 10, 4096, COMPRESSION_NONE, zeros), ""},
        {"400 megapixels", ClaimingTiff(20000, 20000, 4096, COMPRESSION_NONE, zeros), TooManyPixelsText(20000, 20000)},
        {"a strip claiming 1 GB", ClaimingTiff(10000, 11000, 1u << 30, COMPRESSION_NONE, zeros), ""},
        {"110 megapixels in 4 KB uncompressed", ClaimingTiff(10000, 11000, 110'000'000, COMPRESSION_NONE, zeros), ""},
        {"110 megapixels of PackBits in 4 KB",
         ClaimingTiff(10000, 11000, 4096, COMPRESSION_PACKBITS, std::string(4096, '\x81')), ""},
        // Strips that share their data decode a picture from nothing; every block takes a bit.
        {"110 megapixels of JPEG in 4 KB", ClaimingTiff(10000, 11000, 4096, COMPRESSION_JPEG, zeros),
         TruncatedText(
             "a JPEG-compressed TIFF of 10000 x 11000 pixels needs at least 214843 bytes; the file has 4206")},
        {"110 megapixels of old-style JPEG in 4 KB", ClaimingTiff(10000, 11000, 4096, COMPRESSION_OJPEG, zeros),
         TruncatedText(
             "a JPEG-compressed TIFF of 10000 x 11000 pixels needs at least 214843 bytes; the file has 4206")},
    };
    for (const auto& c : cases) {
        testing::ScratchFile file("claims.tif");
        file.Write(c.Bytes);
        TiffDecoder decoder;
        SparseRows rows;
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
        EXPECT_FALSE(outcome.Ok) << c.Name;
        if (c.Error.empty())
            EXPECT_TRUE(IsTruncation(outcome.Error)) << c.Name << ": " << outcome.Error;
        else
            EXPECT_EQ(outcome.Error, c.Error) << c.Name;
        // Decoder, sink and outcome are still alive here, so the memory must have been given back
        // by the refusal itself and not by a destructor.
        EXPECT_EQ(PictureMemoryInUse(), 0u) << c.Name;
    }
}

// A hand-made little-endian TIFF of 8-bit grey pages, uncompressed: each page `width` x `height` in
// strips of `rowsPerStrip` rows (or one tile of `tile` x `tile`), every strip's bytes at one place.
struct HandMadeTiff {
    // The test's cases fill these by position, so their order matters: width, height, rows per
    // strip, tile, pages. A Tile of 0 means strips.
    std::uint32_t Width = 1, Height = 1, RowsPerStrip = 1, Tile = 0;
    int Pages = 1;

    std::string Bytes() const {
        std::string out("II*\0\0\0\0\0", 8);
        const auto put = [](std::string& to, std::uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) to += static_cast<char>(v >> (8 * i));
        };
        const std::uint64_t pieceBytes = Tile ? std::uint64_t{Tile} * Tile : std::uint64_t{Width} * RowsPerStrip;
        // Rounded up so that a shorter last strip counts: 1,000,000 rows in strips of 4096 make
        // 245.
        const std::uint32_t pieces = Tile ? 1 : (Height + RowsPerStrip - 1) / RowsPerStrip;
        // The pixel data first (one piece's worth, which every piece shares), then the strips'
        // offsets and counts, then the directories one after another.
        const auto data = static_cast<std::uint32_t>(out.size());
        // These bytes are really in the file, 268,435,456 of them for a tile of 16,384 x 16,384,
        // so that case cannot be refused for lack of data.
        out += std::string(static_cast<std::size_t>(pieceBytes), '\x80');
        const auto offsets = static_cast<std::uint32_t>(out.size());
        // A lone LONG fits into the directory entry itself, so the two arrays are written just for
        // several pieces.
        for (std::uint32_t i = 0; pieces > 1 && i < pieces; ++i) put(out, data, 4);
        const auto counts = static_cast<std::uint32_t>(out.size());
        for (std::uint32_t i = 0; pieces > 1 && i < pieces; ++i) put(out, pieceBytes, 4);
        for (int page = 0; page < Pages; ++page) {
            // TIFF directories start at even offsets. Padding can occur just before the first one:
            // a directory takes 2 + 12 x count + 4 bytes, an even number, so later pages start
            // even. A pad byte there would break the link patch below, which expects the previous
            // link in the last four bytes.
            if (out.size() % 2) out += '\0';
            const auto here = static_cast<std::uint32_t>(out.size());
            std::string link;
            put(link, here, 4);
            if (page == 0)
                out.replace(4, 4, link);
            else
                out.replace(out.size() - 4, 4, link);  // the page before leads here
            // Entries are gathered apart from the output because their count, which differs
            // between strips and tiles, has to be written before them.
            std::string entries;
            int count = 0;
            const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t n, std::uint32_t value) {
                put(entries, tag, 2), put(entries, type, 2), put(entries, n, 4),
                    put(entries, value, type == TIFF_SHORT ? 2 : 4);
                if (type == TIFF_SHORT) put(entries, 0, 2);
                ++count;
            };
            entry(TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, Width);
            entry(TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, Height);
            entry(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, 8);
            entry(TIFFTAG_COMPRESSION, TIFF_SHORT, 1, COMPRESSION_NONE);
            entry(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_MINISBLACK);
            if (Tile) {
                entry(TIFFTAG_TILEWIDTH, TIFF_LONG, 1, Tile);
                entry(TIFFTAG_TILELENGTH, TIFF_LONG, 1, Tile);
                entry(TIFFTAG_TILEOFFSETS, TIFF_LONG, 1, data);
                entry(TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, 1, static_cast<std::uint32_t>(pieceBytes));
            } else {
                entry(TIFFTAG_STRIPOFFSETS, TIFF_LONG, pieces, pieces > 1 ? offsets : data);
                entry(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, RowsPerStrip);
                entry(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, pieces,
                      pieces > 1 ? counts : static_cast<std::uint32_t>(pieceBytes));
            }
            put(out, static_cast<std::uint64_t>(count), 2);
            out += entries;
            // These four bytes must stay the last of the page, as the next page overwrites them
            // with its own offset.
            put(out, 0, 4);  // the last page, until another follows
        }
        return out;
    }
};

TEST(TiffRefusal, WorkPastTheLimitsIsRefusedAndJustInsideOpens) {
    // The cases come in pairs, one just past a limit or far too large and one that must open.
    // Other limits are kept out of the way: the row cases use strips of 4096 rows, so they have
    // 245 strips and stay well below the strip limit.
    const struct {
        const char* Name;
        HandMadeTiff Tiff;
        std::string Error;  // empty: decoded
        int Frames = 1;
    } cases[] = {
        {"10 001 pages", {1, 1, 1, 0, 10'001}, TooManyText("pages", 10'000, "it is damaged or made to stall readers")},
        {"10 000 pages", {1, 1, 1, 0, 10'000}, "", 10'000},
        {"262 145 strips",
         {1, 262'145, 1, 0, 1},
         TooManyText("strips in a page", 262'144, "saved with larger strips it opens")},
        {"262 144 strips", {1, 262'144, 1, 0, 1}, ""},
        {"1 000 001 rows", {1, 1'000'001, 4096, 0, 1}, SideTooLongText("TIFF", 1, 1'000'001)},
        {"1 000 000 rows", {1, 1'000'000, 4096, 0, 1}, ""},
        {"a 1 x 1 page in a tile of 16 384 x 16 384",
         {1, 1, 1, 16'384, 1},
         "the TIFF's tiles of 16384 x 16384 pixels are far larger than its 1 x 1 pixels; saved with smaller tiles it "
         "opens"},
        {"a 1 x 1 page in a tile of 1024 x 1024", {1, 1, 1, 1024, 1}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        testing::ScratchFile file("work.tif");
        file.Write(c.Tiff.Bytes());
        TiffDecoder decoder;
        SparseRows rows;
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
        EXPECT_EQ(outcome.Ok, c.Error.empty()) << outcome.Error;
        // Compared for decoded files too, so a success must leave the error text empty.
        EXPECT_EQ(outcome.Error, c.Error);
        if (outcome.Ok) {
            EXPECT_EQ(outcome.Frames, c.Frames);
        }
        EXPECT_EQ(PictureMemoryInUse(), 0u);
    }
}

}  // namespace
}  // namespace qelt::image
