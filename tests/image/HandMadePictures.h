// PNG and BMP bytes written by hand as strings, for the decoders' tests of what no encoder writes.
#pragma once

#include "tests/image/PngChunks.h"

#include <cstdint>
#include <string>

namespace qelt::imagetest {

// Big-endian and little-endian integers for hand-made headers.
inline std::string Be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string Le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string Le16(std::uint16_t v) { return {char(v), char(v >> 8)}; }

inline std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const std::uint32_t crc = pngtest::Crc32({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
    return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(crc);
}

// A zlib stream of stored (uncompressed) blocks holding `data`.
inline std::string Zlib(const std::string& data) {
    const std::vector<std::uint8_t> stream =
        pngtest::ZlibStored({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    return {stream.begin(), stream.end()};
}

// An 8-bit RGB PNG of the given size with `idat` as its pixel data; `extra` chunks go before it.
inline std::string PngFile(std::uint32_t width, std::uint32_t height, const std::string& idat,
                           const std::string& extra = "") {
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           PngChunk("IHDR", Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00\x00", 5)) + extra +
           PngChunk("IDAT", idat) + PngChunk("IEND", "");
}

// A well-formed PNG whose pixel data is far too short for the size it claims.
inline std::string PngClaiming(std::uint32_t width, std::uint32_t height) { return PngFile(width, height, Zlib("")); }

// A 24-bit BMP header claiming a size, with a few bytes of pixels.
inline std::string BmpHeader(std::int32_t width, std::int32_t height) {
    const std::string info = Le32(40) + Le32(static_cast<std::uint32_t>(width)) +
                             Le32(static_cast<std::uint32_t>(height)) + Le16(1) + Le16(24) + Le32(0) + Le32(0) +
                             Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
    return "BM" + Le32(54) + Le32(0) + Le32(54) + info + std::string(64, '\0');
}

}  // namespace qelt::imagetest
