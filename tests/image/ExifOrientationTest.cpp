// The EXIF orientation read from JPEG and TIFF headers, and what counts as none.
#include "image/decode/ExifOrientation.h"
#include "image/decode/FileStreamBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <istream>
#include <sstream>

namespace qelt::image {
namespace {

// A TIFF structure whose first directory holds `entries` 12-byte entries.
std::string Tiff(bool little, const std::string& entries, int count) {
    // The casts to char keep the low eight bits, so 500 (0x01F4) becomes F4 01 in little-endian
    // order and 01 F4 in big-endian.
    const auto u16 = [little](int v) {
        return little ? std::string{char(v), char(v >> 8)} : std::string{char(v >> 8), char(v)};
    };
    // Byte order mark, the number 42, then the offset of the first directory, 8, which is right
    // behind this header. The lengths are given because the literals hold zero bytes that would
    // otherwise end them.
    const std::string head = little ? std::string("II*\0\x08\0\0\0", 8) : std::string("MM\0*\0\0\0\x08", 8);
    // The count is written as given and not worked out from the entries, so a case can claim 500
    // entries and supply none. The four zeros say that no further directory follows.
    return head + u16(count) + entries + std::string(4, '\0');
}

// Builds an entry whose value fits in its own last four bytes, so nothing in it depends on where
// the directory stands in the file.
std::string Entry(bool little, int tag, int type, int count, int value) {
    const auto u16 = [little](int v) {
        return little ? std::string{char(v), char(v >> 8)} : std::string{char(v >> 8), char(v)};
    };
    const std::string count32 = little ? u16(count) + u16(0) : u16(0) + u16(count);
    // A 16-bit value fills the first half of the value field in either byte order, so the padding
    // comes after it even in big-endian files.
    return u16(tag) + u16(type) + count32 + u16(value) + u16(0);
}

std::string Jpeg(const std::string& segments) { return "\xFF\xD8" + segments + "\xFF\xDA\x00\x02\xFF\xD9"; }

std::string Segment(int marker, const std::string& data) {
    // A JPEG segment's length counts its own two bytes but not the marker, so an empty segment
    // says 2.
    const auto length = static_cast<int>(data.size() + 2);
    return std::string{'\xFF', char(marker), char(length >> 8), char(length)} + data;
}

// The signature is six bytes long with its two zeros. Offsets inside the TIFF data count from the
// byte after it.
std::string Exif(const std::string& tiff) { return Segment(0xE1, std::string("Exif\0\0", 6) + tiff); }

TEST(ExifOrientation, ReadFromJpegAndTiffHeaders) {
    const std::string sixLittle = Tiff(true, Entry(true, 274, 3, 1, 6), 1);
    // The width entry comes first, so the reader must step over a tag it does not want to reach
    // the 8.
    const std::string eightBig = Tiff(false, Entry(false, 256, 3, 1, 640) + Entry(false, 274, 3, 1, 8), 2);
    std::string manyEmpty;
    // Each empty segment takes four bytes, which puts the EXIF data 20000 bytes further on.
    for (int i = 0; i < 5000; ++i) manyEmpty += Segment(0xE2, "");
    // An expected 1 stands for no usable orientation, whatever the reason. The directory cut short
    // keeps 14 bytes: the 8-byte header, the count, and only the tag and type of its entry.
    const struct {
        const char* what;
        std::string bytes;
        unsigned expected;
    } cases[] = {
        {"JPEG, little-endian EXIF", Jpeg(Exif(sixLittle)), 6},
        {"JPEG, big-endian EXIF after another tag", Jpeg(Exif(eightBig)), 8},
        {"JPEG, EXIF after a JFIF segment",
         Jpeg(Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) + Exif(sixLittle)), 6},
        {"TIFF file", sixLittle, 6},
        {"JPEG without EXIF", Jpeg(Segment(0xE0, "JFIF")), 1},
        {"EXIF only after the picture data begins", "\xFF\xD8" + Segment(0xC0, std::string(15, '\0')) + Exif(sixLittle),
         1},
        {"an APP1 segment that is not EXIF", Jpeg(Segment(0xE1, "http://ns.adobe.com/xap/1.0/")), 1},
        {"value out of range", Jpeg(Exif(Tiff(true, Entry(true, 274, 3, 1, 9), 1))), 1},
        {"wrong type", Jpeg(Exif(Tiff(true, Entry(true, 274, 4, 1, 6), 1))), 1},
        {"directory cut short", Jpeg(Exif(sixLittle.substr(0, 14))), 1},
        {"directory count beyond the file", Tiff(true, "", 500), 1},
        {"PNG", std::string("\x89PNG\r\n\x1a\n", 8), 1},
        {"empty", "", 1},
        // Hops across many buffers of the file's reader, and back to a directory far behind.
        {"EXIF after 5000 empty segments", Jpeg(manyEmpty + Exif(sixLittle)), 6},
        {"TIFF whose directory lies past 10 000 bytes of data",
         [&] {
             std::string tiff = sixLittle;
             // The bytes 10 27 00 00 are 0x2710, or 10000, in little-endian order. Only the offset
             // changes, since the entry holds its value in place.
             tiff.replace(4, 4, std::string("\x10\x27\0\0", 4));  // the directory at 10000
             // The header takes 8 bytes and the filler 9992, so the directory starts exactly at
             // 10000.
             return tiff.substr(0, 8) + std::string(10000 - 8, 'x') + tiff.substr(8);
         }(),
         6},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        EXPECT_EQ(ExifOrientationOf(in), c.expected) << c.what;
        // The same bytes through the buffered file reader the decoders use.
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        // Takes the file back to its start. C also requires a flush or a repositioning between
        // writing to a stream and reading from it.
        std::rewind(file);
        FileStreamBuffer buffer(file);
        std::istream stream(&buffer);
        EXPECT_EQ(ExifOrientationOf(stream), c.expected) << c.what << ", from a file";
        std::fclose(file);
    }
}

}  // namespace
}  // namespace qelt::image
