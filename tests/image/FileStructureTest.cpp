// The structure checks on hand-made BMP, PNG and GIF bytes: whole files pass, each cut is named.
#include "image/decode/FileStructure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace qelt::image {
namespace {

// Builds small BMP, PNG, GIF and JPEG files in memory and checks what the structure checks say
// about them. Helpers write the numbers in each format's byte order and put headers, chunks and
// blocks together; the cases then join those parts, often with a few bytes cut off. BMP, PNG and
// GIF cases go through StructureProblemOf and JPEG cases through JpegStructureProblemOf, where an
// empty answer means no problem was found. A last test reads the claimed width and height from the
// headers alone. The shared strings are built in the order they stand, so each must come after
// those it uses.
const std::string Truncated = "the file is truncated (it ends before its picture data does)";

std::string ProblemOf(const std::string& bytes) {
    std::istringstream file(bytes);
    // The size is passed beside the stream and is the true number of bytes, whatever the headers
    // inside claim.
    return StructureProblemOf(file, bytes.size());
}

std::string Le16(std::uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// Le16 masks its argument, so the low half needs no mask here: 0x12345678 gives 78 56 34 12.
std::string Le32(std::uint32_t v) { return Le16(v) + Le16(v >> 16); }
std::string Be32(std::uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

// A BMP with an info header of `infoSize` bytes and `pixelBytes` bytes of pixel data after it.
std::string Bmp(std::uint32_t infoSize, std::int32_t width, std::int32_t height, std::uint16_t bits,
                std::uint32_t compression, std::size_t pixelBytes) {
    std::string info;
    // The 12-byte core header stores width and height in 16 bits and has no compression field, so
    // that argument is dropped.
    if (infoSize == 12) {
        info = Le32(12) + Le16(static_cast<std::uint32_t>(width)) + Le16(static_cast<std::uint32_t>(height)) + Le16(1) +
               Le16(bits);
    } else {
        // A negative height, which marks rows stored from the top down, goes through the cast as
        // its two's complement bits.
        info = Le32(infoSize) + Le32(static_cast<std::uint32_t>(width)) + Le32(static_cast<std::uint32_t>(height)) +
               Le16(1) + Le16(bits) + Le32(compression);
        // The fields above take 20 bytes. The rest of a 40- or 124-byte header is zeros, and a
        // 20-byte header gains nothing.
        info.resize(infoSize, '\0');
    }
    // The file header is 14 bytes: "BM", the file size, four reserved bytes and this offset.
    // Pixels follow the info header directly, so a 40-byte header puts them at 54.
    const std::uint32_t offset = 14 + infoSize;
    return "BM" + Le32(offset + static_cast<std::uint32_t>(pixelBytes)) + Le32(0) + Le32(offset) + info +
           std::string(pixelBytes, '\x55');
}

// PNG chunks carry a CRC that the check does not read, so it stays zero here.
std::string Chunk(const std::string& type, const std::string& data) {
    // The length counts the data only, not the type or the CRC, so a chunk takes 12 bytes more
    // than its data.
    return Be32(static_cast<std::uint32_t>(data.size())) + type + data + Be32(0);
}
const std::string PngSignature = "\x89PNG\r\n\x1A\n";
std::string Ihdr(std::uint32_t width, std::uint32_t height) {
    // The five bytes after the size are bit depth 8, colour type 2 (RGB) and three zeros, which
    // bring the chunk to its fixed 13 bytes of data.
    return Chunk("IHDR", Be32(width) + Be32(height) + std::string("\x08\x02\0\0\0", 5));
}
const std::string Idat = Chunk("IDAT", std::string(12, '\x11'));
const std::string Iend = Chunk("IEND", "");

// GIF: signature and a 2 x 2 screen with a global table of two colours, or with none.
const std::string GifScreen =
    std::string("GIF89a") + Le16(2) + Le16(2) + std::string("\x80\0\0", 3) + std::string(6, '\x7F');
// With the flags byte zero no colour table follows, so this screen is complete at 13 bytes,
// against 19 for the one with a table.
const std::string GifBareScreen = std::string("GIF89a") + Le16(2) + Le16(2) + std::string(3, '\0');
const std::string GifExtension = std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);  // graphic control
// Stops before the flags byte, so that each user can choose whether a local colour table follows.
const std::string GifDescriptor = "\x2C" + Le16(0) + Le16(0) + Le16(2) + Le16(2);
// The zero flags byte comes first and the empty sub-block that ends the data last. Cutting one
// byte loses that end; cutting two also loses a data byte.
const std::string GifImage = GifDescriptor + std::string("\0\x02\x02\x44\x01\0", 6);  // code size, one sub-block
const std::string GifLocalTable =
    GifDescriptor + "\x80" + std::string(6, '\x7F') + std::string("\x02\x02\x44\x01\0", 5);
const std::string GifTrailer = "\x3B";

// Must not be asked to cut more than there is: the subtraction would wrap, and substr would then
// return the whole string.
std::string Cut(const std::string& bytes, std::size_t fewer) { return bytes.substr(0, bytes.size() - fewer); }

struct Case {
    const char* name;
    std::string bytes;
    // The exact message expected, or empty when the check should find nothing wrong or leave the
    // file to the decoder.
    std::string problem;
};

// Without this GoogleTest would print the case in its generic form, byte by byte, when a test
// fails.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class StructureCheck : public ::testing::TestWithParam<Case> {};

TEST_P(StructureCheck, NamesWhatIsWrong) { EXPECT_EQ(ProblemOf(GetParam().bytes), GetParam().problem); }

// 2 x 2 at 24 bits: rows of 8 bytes; 3 x 1 at 1 bit: one row of 4.
const Case Cases[] = {
    {"BmpWhole", Bmp(40, 2, 2, 24, 0, 16), ""},
    {"BmpOneByteShort", Cut(Bmp(40, 2, 2, 24, 0, 16), 1), Truncated},
    {"BmpTopDownWhole", Bmp(40, 2, -2, 24, 0, 16), ""},
    {"BmpTopDownOneByteShort", Cut(Bmp(40, 2, -2, 24, 0, 16), 1), Truncated},
    {"BmpBitFieldsOneByteShort", Cut(Bmp(40, 2, 2, 32, 3, 16), 1), Truncated},
    {"BmpOneBitRowPadded", Bmp(40, 3, 1, 1, 0, 4), ""},
    {"BmpOneBitRowUnpadded", Bmp(40, 3, 1, 1, 0, 1), Truncated},
    {"BmpCoreHeaderWhole", Bmp(12, 2, 2, 24, 0, 16), ""},
    {"BmpCoreHeaderOneByteShort", Cut(Bmp(12, 2, 2, 24, 0, 16), 1), Truncated},
    {"BmpV5HeaderOneByteShort", Cut(Bmp(124, 2, 2, 24, 0, 16), 1), Truncated},
    {"BmpUnknownHeaderIsLeftToTheDecoder", Cut(Bmp(20, 2, 2, 24, 0, 16), 10), ""},
    {"BmpRunLengthIsLeftToTheDecoder", Cut(Bmp(40, 2, 2, 8, 1, 16), 10), ""},
    {"BmpNoBitsIsLeftToTheDecoder", Cut(Bmp(40, 2, 2, 0, 0, 16), 10), ""},
    {"BmpHeaderCut", Bmp(40, 2, 2, 24, 0, 16).substr(0, 30), Truncated},
    {"BmpHugeClaim", Bmp(40, 0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 16), Truncated},
    // Rows of 2^33 bytes times 2^31 rows is 2^64, which wraps to nothing.
    {"BmpClaimThatWrapsAround", Bmp(40, 1 << 30, INT32_MIN, 64, 0, 16), Truncated},
    {"BmpDataOffsetPastTheEnd", "BM" + Le32(0) + Le32(0) + Le32(1000) + Bmp(40, 1, 1, 24, 0, 4).substr(14), Truncated},

    {"PngWhole", PngSignature + Ihdr(2, 2) + Idat + Iend, ""},
    {"PngWithoutIend", PngSignature + Ihdr(2, 2) + Idat, Truncated},
    {"PngIendCut", Cut(PngSignature + Ihdr(2, 2) + Idat + Iend, 1), Truncated},
    {"PngSignatureOnly", PngSignature, Truncated},
    {"PngFirstChunkNotIhdr", PngSignature + Idat + Ihdr(2, 2) + Iend,
     "the file is corrupt (its PNG header chunk is missing)"},
    {"PngZeroWidth", PngSignature + Ihdr(0, 5) + Idat + Iend, "the picture claims a size of 0 x 5 pixels"},
    {"PngZeroHeight", PngSignature + Ihdr(7, 0) + Idat + Iend, "the picture claims a size of 7 x 0 pixels"},
    {"PngImpossibleChunkLength", PngSignature + Ihdr(2, 2) + Be32(0x80000000) + "IDAT" + Iend,
     "the file is corrupt (a PNG chunk has an impossible length)"},

    {"GifWhole", GifScreen + GifImage + GifTrailer, ""},
    {"GifWithoutTrailer", GifScreen + GifExtension + GifImage, ""},
    {"GifWithoutGlobalTable", GifBareScreen + GifLocalTable + GifTrailer, ""},
    {"GifHeaderOnly", GifScreen, Truncated},
    {"GifBareHeaderOnly", GifBareScreen, Truncated},
    {"GifExtensionOnly", GifScreen + GifExtension, Truncated},
    {"GifExtensionCut", GifScreen + Cut(GifExtension, 1), Truncated},
    {"GifExtensionLabelOnly", GifScreen + "\x21", Truncated},
    {"GifScreenCut", GifScreen.substr(0, 12), Truncated},
    {"GifGlobalTableCut", Cut(GifScreen, 2), Truncated},
    {"GifDescriptorCut", GifScreen + GifDescriptor.substr(0, 6), Truncated},
    {"GifLocalTableCut", GifBareScreen + GifLocalTable.substr(0, 13), Truncated},
    {"GifCodeSizeMissing", GifScreen + GifDescriptor + std::string(1, '\0'), Truncated},
    {"GifImageDataCut", GifScreen + Cut(GifImage, 2), Truncated},
    {"GifImageEndMissing", GifScreen + Cut(GifImage, 1), Truncated},
    {"GifStrayBytesAfterAnImageAreLeftToTheDecoder", GifScreen + GifImage + "junk", ""},

    {"OtherFormatsAreLeftToTheDecoder", std::string("\xFF\xD8\xFF\xE0", 4), ""},
    {"EmptyFileIsLeftToTheDecoder", "", ""},
};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Files, StructureCheck, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

// JPEG: markers with their lengths, entropy-coded data after a start of scan.
std::string Segment(char marker, const std::string& data) {
    // The length includes its own two bytes, so the 15 bytes of data in JpegHead's second segment
    // give 17.
    const auto length = static_cast<std::uint32_t>(data.size() + 2);
    return std::string{'\xFF', marker, char(length >> 8), char(length & 0xFF)} + data;
}
const std::string Soi = "\xFF\xD8";
const std::string Eoi = "\xFF\xD9";
// Ends on a segment boundary, so a case can add a scan, stray bytes or a cut right behind it.
const std::string JpegHead = Soi + Segment('\xE0', "JFIF") + Segment('\xC0', std::string(15, '\x01'));
// Scan data holding a stuffed FF 00 and a restart marker, which do not end it.
const std::string Scan = Segment('\xDA', std::string(10, '\x02')) + std::string("\x12\xFF\x00\x34\xFF\xD0\x56", 7);

std::string JpegProblemOf(const std::string& bytes) {
    // Unlike StructureProblemOf, this check is given no size and has to find the end of the data
    // from the stream.
    std::istringstream file(bytes);
    return JpegStructureProblemOf(file);
}

TEST(JpegStructureCheck, EndOfImageMarkerMustFollowWholeSegments) {
    const std::string Corrupt = "the file is corrupt (its JPEG segments are out of step)";
    // These cases run in a loop and not as parameters, so their names can be plain phrases with
    // spaces.
    const Case cases[] = {
        {"whole", JpegHead + Scan + Eoi, ""},
        {"progressive: two scans", JpegHead + Scan + Segment('\xC4', "tab") + Scan + Eoi, ""},
        {"fill bytes before the end marker", JpegHead + Scan + "\xFF\xFF" + Eoi, ""},
        {"data after the end is not looked at", JpegHead + Scan + Eoi + "trailer", ""},
        {"end marker missing", JpegHead + Scan, Truncated},
        {"end marker cut in half", JpegHead + Scan + "\xFF", Truncated},
        {"cut inside a segment", Cut(JpegHead, 3), Truncated},
        {"cut inside a segment's length", Soi + std::string("\xFF\xE0\x00", 3), Truncated},
        {"bytes between segments", JpegHead + "xx" + Scan + Eoi, Corrupt},
        {"impossible segment length", Soi + std::string("\xFF\xE0\x00\x01", 4) + Eoi,
         "the file is corrupt (a JPEG segment has an impossible length)"},
        {"not a JPEG", "GIF89a", ""},
    };
    // Uses EXPECT, so one wrong answer does not keep the remaining cases from running.
    for (const Case& c : cases) EXPECT_EQ(JpegProblemOf(c.bytes), c.problem) << c.name;
}

TEST(ClaimedSize, ReadFromPngBmpAndGifHeaders) {
    // The BMP cases carry no pixel data at all, so the size has to come from the header alone. A
    // stored height of -2000 must be given as 2000, and the GIF width 65535 shows that its 16 bits
    // are read as unsigned.
    const struct {
        const char* name;
        std::string bytes;
        bool known;
        std::uint64_t width, height;
    } cases[] = {
        {"PNG", PngSignature + Ihdr(100000, 70000), true, 100000, 70000},
        {"BMP", Bmp(40, 3000, 2000, 24, 0, 0), true, 3000, 2000},
        {"BMP stored top-down", Bmp(40, 3000, -2000, 24, 0, 0), true, 3000, 2000},
        {"BMP core header", Bmp(12, 640, 480, 24, 0, 0), true, 640, 480},
        {"GIF logical screen", std::string("GIF89a") + Le16(65535) + Le16(1234) + std::string(16, '\0'), true, 65535,
         1234},
        {"JPEG is left to the decoder", JpegHead + Scan + Eoi, false, 0, 0},
        {"short header", PngSignature + "\0\0", false, 0, 0},
    };
    for (const auto& c : cases) {
        std::istringstream file(c.bytes);
        std::uint64_t width = 0, height = 0;
        ASSERT_EQ(ClaimedSizeOf(file, width, height), c.known) << c.name;
        // When no size is known, the two numbers are not checked, so nothing is promised about
        // what they hold.
        if (!c.known) continue;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
    }
}

}  // namespace
}  // namespace qelt::image
