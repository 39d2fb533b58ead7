/*
 * Builds a PNG in memory from 8-bit grey samples without compressing them. EncodeGreyPng puts a
 * filter byte before each row, ZlibStored wraps the rows in stored blocks, and PutPngChunk frames
 * the result. Two checksums apply at different levels: Adler-32 over the unwrapped rows ends the
 * zlib stream, while CRC-32 ends each chunk.
 */
#include "platform/virtual/PngWriter.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qelt::platform {

namespace {

// Entry n is what remains after shifting the eight bits of n out, low bit first, which lets Crc32
// take a whole byte per step. For n = 0x80, seven shifts leave 1 and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> CrcTable = MakeCrcTable();

constexpr std::size_t StoredBlockLimit = 65535;  // a stored deflate block holds at most this many bytes

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

void PutPngChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Kept as an index because the insertions below may move the buffer.
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data, not the length.
    PutBigEndian(out, Crc32(std::span(out).subspan(typeStart)));
}

std::vector<std::uint8_t> ZlibStored(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> out = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary; 0x7801 % 31 == 0
    std::size_t offset = 0;
    // The body runs at least once, so empty input still gets the final block a deflate stream must
    // have. 70000 bytes become blocks of 65535 and 4465, with only the second marked last.
    do {
        const std::size_t length = std::min(StoredBlockLimit, raw.size() - offset);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00
        // The length and then its complement, each low byte first: 4465 is 0x1171 and gives 71 11
        // 8E EE.
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + length);
        offset += length;
    } while (offset < raw.size());
    // The checksum is high byte first, unlike the block lengths, and covers the input without the
    // block headers.
    PutBigEndian(out, Adler32(raw));
    return out;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = CrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t Modulus = 65521;
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : bytes) {
        // Reducing at every byte keeps both sums below 65521, so they cannot overflow and b fits
        // the upper 16 bits of the result. A single byte of 1 gives a = 2, b = 2 and 0x00020002.
        a = (a + byte) % Modulus;
        b = (b + a) % Modulus;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> EncodeGreyPng(int width, int height, std::span<const std::uint8_t> grey) {
    // Negative sizes become 0 before the cast, which would otherwise turn them into huge counts.
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
    // Each row starts with its filter type, 0 (none); missing dots read as black.
    std::vector<std::uint8_t> raw;
    raw.reserve(h * (w + 1));
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            raw.push_back(i < grey.size() ? grey[i] : 0);
        }
    }

    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(w));
    PutBigEndian(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 0, 0, 0, 0});  // 8 bits, greyscale, deflate, adaptive filters, no interlace

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutPngChunk(png, "IHDR", header);
    PutPngChunk(png, "IDAT", ZlibStored(raw));
    PutPngChunk(png, "IEND", {});
    return png;
}

}  // namespace qelt::platform
