/*
 * Follows the block structure of picture files without decoding any pixels. StructureProblemOf
 * picks the check by the file's first bytes: BMP compares the size its header implies with the
 * file's size, PNG hops over chunks, and GIF reads its blocks in order. JPEG has a separate entry
 * point, because it must be read byte by byte to find where a scan ends. An empty string means
 * that no problem was found, which includes files these checks do not know or cannot judge.
 * ClaimedSizeOf reads only the header and checks nothing behind it.
 */
#include "image/decode/FileStructure.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

namespace qelt::image {

namespace {

constexpr const char* Truncated = "the file is truncated (it ends before its picture data does)";

template <std::size_t N>
bool ReadAt(std::istream& file, std::uint64_t offset, std::array<unsigned char, N>& bytes) {
    // A check before this one may have left the stream at its end, and seeking or reading needs
    // that state cleared.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(bytes.data()), N);
    return file.gcount() == static_cast<std::streamsize>(N);
}

std::uint32_t Le(const unsigned char* p, int size) {
    std::uint32_t value = 0;
    // Starts at the highest byte, which little-endian order stores last: 36 04 (hex) becomes
    // 0x0436, or 1078.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::string CheckBmp(std::istream& file, std::uint64_t fileSize) {
    std::array<unsigned char, 34> h{};  // file header and the start of the info header
    if (!ReadAt(file, 0, h)) return Truncated;
    const std::uint64_t dataOffset = Le(&h[10], 4);
    const std::uint32_t infoSize = Le(&h[14], 4);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    if (infoSize == 12) {  // OS/2 core header
        width = Le(&h[18], 2);
        height = Le(&h[20], 2);
        bitsPerPixel = Le(&h[24], 2);
    } else if (infoSize >= 40) {
        width = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le(&h[18], 4))));
        // A negative height marks rows stored top down, so -480 still means 480 rows. The widening
        // to 64 bits comes before the sign is dropped, so even the lowest 32-bit value has a
        // positive counterpart.
        height = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le(&h[22], 4))));
        bitsPerPixel = Le(&h[28], 2);
        compression = Le(&h[30], 4);
    } else {
        return {};  // unknown header: Qt decides
    }
    // Only plain rows have a size known in advance (0 = RGB, 3 and 6 = bit fields).
    if (compression != 0 && compression != 3 && compression != 6) return {};
    if (bitsPerPixel == 0 || bitsPerPixel > 64) return {};
    // Each row is padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 +
    // 31) / 32 * 4 gives 16 bytes.
    const std::uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    if (height != 0 && rowBytes > fileSize / height) return Truncated;  // also keeps the product in range
    // The offset is compared first, since the unsigned subtraction would wrap if it were larger
    // than the file. Three rows of 16 bytes at offset 54 need 102 bytes; with 101, 48 > 47 reports
    // the file as cut short.
    if (dataOffset > fileSize || rowBytes * height > fileSize - dataOffset) return Truncated;
    return {};
}

std::string CheckPng(std::istream& file, std::uint64_t fileSize) {
    std::array<unsigned char, 16> header{};  // length, "IHDR", width, height
    if (!ReadAt(file, 8, header)) return Truncated;
    if (Be32(&header[0]) != 13 || header[4] != 'I' || header[5] != 'H' || header[6] != 'D' || header[7] != 'R')
        return "the file is corrupt (its PNG header chunk is missing)";
    const std::uint32_t width = Be32(&header[8]);
    const std::uint32_t height = Be32(&header[12]);
    if (width == 0 || height == 0)
        return "the picture claims a size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";

    // The walk starts again at the header chunk, just behind the 8-byte signature, so that its own
    // length and CRC are covered too.
    std::uint64_t offset = 8;
    for (;;) {
        std::array<unsigned char, 8> chunk{};  // length, type
        if (!ReadAt(file, offset, chunk)) return Truncated;
        const std::uint64_t length = Be32(chunk.data());
        if (length > 0x7FFFFFFF) return "the file is corrupt (a PNG chunk has an impossible length)";
        // A 13-byte header chunk at 8 moves this to 33. Each pass advances by at least 12 bytes,
        // so the loop ends at IEND or at the end of the file.
        offset += 8 + length + 4;  // length and type, data, CRC
        // Tested before the type, so an IEND that lacks part of its CRC still counts as cut short.
        // CRC values themselves are not compared.
        if (offset > fileSize) return Truncated;
        if (chunk[4] == 'I' && chunk[5] == 'E' && chunk[6] == 'N' && chunk[7] == 'D') return {};
    }
}

// Skips the data sub-blocks that follow a GIF block header, up to their zero-length end.
bool SkipSubBlocks(std::istream& file) {
    for (;;) {
        // Each sub-block is a length byte and that many bytes. Success leaves the stream right
        // behind the zero byte, where CheckGif expects the next block's introducer.
        const int length = file.get();
        if (length == std::char_traits<char>::eof()) return false;
        if (length == 0) return true;
        file.ignore(length);
        if (file.gcount() != length) return false;
    }
}

std::string CheckGif(std::istream& file) {
    std::array<unsigned char, 13> screen{};  // signature and logical screen descriptor
    if (!ReadAt(file, 0, screen)) return Truncated;
    std::uint64_t offset = screen.size();
    // The low three bits give the table's size as a power of two, at three bytes a colour: 0 means
    // 2 colours or 6 bytes, 7 means 256 colours or 768 bytes.
    if (screen[10] & 0x80) offset += 3u << ((screen[10] & 7) + 1);  // global colour table
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));

    bool sawImage = false;
    for (;;) {
        const int introducer = file.get();
        if (introducer == std::char_traits<char>::eof()) return sawImage ? std::string() : Truncated;
        if (introducer == 0x3B) return {};  // trailer
        if (introducer == 0x21) {           // extension: label, then sub-blocks
            // The label's value does not matter, as its content is skipped as sub-blocks whatever
            // the kind of extension.
            if (file.get() == std::char_traits<char>::eof()) return Truncated;
        } else if (introducer == 0x2C) {  // image: descriptor, colour table, code size, sub-blocks
            std::array<char, 9> descriptor{};
            file.read(descriptor.data(), descriptor.size());
            if (file.gcount() != static_cast<std::streamsize>(descriptor.size())) return Truncated;
            const auto packed = static_cast<unsigned char>(descriptor[8]);
            if (packed & 0x80) {
                const std::streamsize table = 3 << ((packed & 7) + 1);
                file.ignore(table);
                if (file.gcount() != table) return Truncated;
            }
            // The code size byte stands between the colour table and the sub-blocks; left unread,
            // it would be taken for the first sub-block's length.
            if (file.get() == std::char_traits<char>::eof()) return Truncated;
            sawImage = true;
        } else {
            return {};  // stray bytes: Qt decides whether what came before is enough
        }
        if (!SkipSubBlocks(file)) return Truncated;
    }
}

}  // namespace

bool ClaimedSizeOf(std::istream& file, std::uint64_t& width, std::uint64_t& height) {
    std::array<unsigned char, 26> h{};
    // All three formats need these 26 bytes, even GIF, whose size ends at byte 10. When the result
    // is false, `width` and `height` keep what the caller had in them.
    if (!ReadAt(file, 0, h)) return false;
    constexpr std::array<unsigned char, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::equal(PngSignature.begin(), PngSignature.end(), h.begin())) {
        // The signature takes 8 bytes and the chunk's length and type another 8, so the width is
        // at 16 and the height at 20.
        width = Be32(&h[16]);
        height = Be32(&h[20]);
        return true;
    }
    if (h[0] == 'B' && h[1] == 'M') {
        const std::uint32_t infoSize = Le(&h[14], 4);
        if (infoSize == 12) {
            width = Le(&h[18], 2);
            height = Le(&h[20], 2);
            return true;
        }
        if (infoSize < 40) return false;
        width = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le(&h[18], 4))));
        height = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le(&h[22], 4))));
        return true;
    }
    if (h[0] == 'G' && h[1] == 'I' && h[2] == 'F' && h[3] == '8') {
        width = Le(&h[6], 2);
        height = Le(&h[8], 2);
        return true;
    }
    return false;
}

std::string JpegStructureProblemOf(std::istream& file) {
    file.clear();
    file.seekg(0);
    // Reads straight from the stream's buffer, one byte at a time and without the per-call checks
    // of get().
    std::istreambuf_iterator<char> in(file);
    const std::istreambuf_iterator<char> end;
    const auto next = [&]() -> int {
        if (in == end) return -1;
        const int c = static_cast<unsigned char>(*in);
        ++in;
        return c;
    };
    if (next() != 0xFF || next() != 0xD8) return {};  // not a JPEG

    bool inScan = false;  // entropy-coded data follows a start of scan until the next marker
    for (;;) {
        int c = next();
        if (c < 0) return Truncated;
        if (c != 0xFF) {
            if (inScan) continue;
            return "the file is corrupt (its JPEG segments are out of step)";
        }
        do c = next();
        while (c == 0xFF);  // fill bytes
        if (c < 0) return Truncated;
        if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) {  // stuffed byte, restart marker
            if (inScan) continue;
            if (c == 0x00) return "the file is corrupt (its JPEG segments are out of step)";
            continue;
        }
        if (c == 0xD9) return {};  // end of image
        if (c == 0x01) continue;   // TEM: no length
        const int high = next();
        const int low = next();
        // Testing the second byte is enough: if the file ended at the first, the second call meets
        // the end as well.
        if (low < 0) return Truncated;
        const int length = high << 8 | low;
        if (length < 2) return "the file is corrupt (a JPEG segment has an impossible length)";
        // Skipping by length keeps markers inside a segment from counting, such as the FF D9 that
        // ends a thumbnail embedded in EXIF data. A length of 17 leaves 15 bytes to pass, as it
        // includes its own two.
        for (int i = 2; i < length; ++i) {
            if (next() < 0) return Truncated;
        }
        // Only a start of scan is followed by coded data. Any other segment, such as a table
        // between two scans of a progressive picture, must be followed directly by the next
        // marker.
        inScan = c == 0xDA;
    }
}

std::string StructureProblemOf(std::istream& file, std::uint64_t fileSize) {
    std::array<unsigned char, 8> magic{};
    // A file under 8 bytes is not reported here; the empty answer leaves it to the decoder.
    if (!ReadAt(file, 0, magic)) return {};
    if (magic[0] == 'B' && magic[1] == 'M') return CheckBmp(file, fileSize);
    constexpr std::array<unsigned char, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (magic == PngSignature) return CheckPng(file, fileSize);
    if (magic[0] == 'G' && magic[1] == 'I' && magic[2] == 'F' && magic[3] == '8') return CheckGif(file);
    return {};
}

}  // namespace qelt::image
