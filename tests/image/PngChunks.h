// PNG files made byte by byte for tests: chunks with their CRC and stored (uncompressed) zlib data,
// so that a test can write filters, palettes and damage no encoder would.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qelt::pngtest {

inline std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t Modulus = 65521;
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % Modulus;
        b = (b + a) % Modulus;
    }
    return (b << 16) | a;
}

inline void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: its length, `type`, `data` and the CRC of type and data.
inline void PutPngChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc32(std::span(out).subspan(typeStart)));
}

// A zlib stream of stored deflate blocks holding `raw`.
inline std::vector<std::uint8_t> ZlibStored(std::span<const std::uint8_t> raw) {
    constexpr std::size_t StoredBlockLimit = 65535;
    std::vector<std::uint8_t> out = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(StoredBlockLimit, raw.size() - offset);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                   raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    } while (offset < raw.size());
    PutBigEndian(out, Adler32(raw));
    return out;
}

// A zlib stream of `count` (at least 1) zero bytes in one dynamic Huffman block, as tight as zlib's
// best: a zero, then copies of 258 bytes at distance 1 in two bits each. Hundreds of MB of rows cost
// a few hundred KB to make, with no zlib at hand.
inline std::vector<std::uint8_t> ZlibZeros(std::uint64_t count) {
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::uint32_t pending = 0;
    int used = 0;
    const auto put = [&](std::uint32_t value, int bits) {  // LSB first, as deflate packs numbers
        pending |= value << used;
        for (used += bits; used >= 8; used -= 8, pending >>= 8) out.push_back(static_cast<std::uint8_t>(pending));
    };
    const auto code = [&](std::uint32_t value, int bits) {  // Huffman codes go MSB first
        for (int i = bits - 1; i >= 0; --i) put(value >> i & 1, 1);
    };
    put(1, 1), put(2, 2);               // the last block, dynamic Huffman
    put(29, 5), put(0, 5), put(14, 4);  // 286 literal/length codes, 1 distance code, 18 code length codes
    // Code length codes in their order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: 18, 2 and 1 are used.
    for (const int length : {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1})
        put(static_cast<std::uint32_t>(length), 3);
    // Their codes: 1 is 0, 2 is 10, 18 (a run of 11 to 138 zeros, 7 bits more) is 11.
    const auto zeros = [&](std::uint32_t run) { code(3, 2), put(run - 11, 7); };
    code(2, 2), zeros(138), zeros(117);  // literal 0 is 2 bits long, 1 to 255 unused
    code(2, 2), zeros(28);               // end of block 2 bits, lengths 257 to 284 unused
    code(0, 1), code(0, 1);              // length 258 and distance 1 are 1 bit each
    // So literal 0 is 10, end of block 11, length 258 0, distance 1 0.
    code(2, 2);
    std::uint64_t left = count - 1;
    for (; left >= 258; left -= 258) code(0, 1), code(0, 1);
    for (; left > 0; --left) code(2, 2);
    code(3, 2);
    if (used > 0) out.push_back(static_cast<std::uint8_t>(pending));
    PutBigEndian(out, static_cast<std::uint32_t>(count % 65521) << 16 | 1);  // Adler-32 of zeros
    return out;
}

}  // namespace qelt::pngtest
