// PNG files put together chunk by chunk for the decoder's tests of damage, limits and bombs.
#pragma once

#include "tests/image/PngChunks.h"

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace qelt::pngtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Signature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

inline Bytes IhdrData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                      bool interlaced = false) {
    Bytes data;
    PutBigEndian(data, width);
    PutBigEndian(data, height);
    data.insert(data.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0, 0,
                             static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    return data;
}

inline void PutChunk(Bytes& out, std::string_view type, const Bytes& data) { PutPngChunk(out, type, data); }

// `raw` through zlib's deflate at its best compression.
inline Bytes Deflated(const Bytes& raw) {
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(length);
    compress2(out.data(), &length, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    out.resize(length);
    return out;
}

// A zlib stream of `total` zero bytes (rows of filter 0 and zero samples, however they divide), made
// from one piece's compressed bytes repeated, each piece ending in a full flush: a picture of
// hundreds of MB costs its compressed size to make.
inline Bytes ZeroBytes(std::uint64_t total) {
    constexpr std::size_t Piece = 1 << 16;
    const Bytes zeros(Piece, 0);
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    auto run = [&z, &zeros](std::size_t length, int flush) {
        Bytes out(deflateBound(&z, static_cast<uLong>(length)) + 64);
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(length);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const std::uint64_t pieces = total / Piece;
    Bytes stream = run(0, Z_FULL_FLUSH);  // the zlib header
    // After a full flush nothing refers back, so every later piece compresses to the same bytes.
    const Bytes piece = pieces > 0 ? run(Piece, Z_FULL_FLUSH) : Bytes{};
    Bytes tail = run(static_cast<std::size_t>(total % Piece), Z_FINISH);
    deflateEnd(&z);
    tail.resize(tail.size() - 4);  // the Adler-32 of what was compressed: the whole is put in below
    stream.reserve(stream.size() + piece.size() * pieces + tail.size() + 4);
    const uLong pieceAdler = adler32(adler32(0, nullptr, 0), zeros.data(), Piece);
    uLong adler = adler32(0, nullptr, 0);
    for (std::uint64_t i = 0; i < pieces; ++i) {
        stream.insert(stream.end(), piece.begin(), piece.end());
        adler = adler32_combine(adler, pieceAdler, Piece);
    }
    const std::size_t rest = static_cast<std::size_t>(total % Piece);
    adler = adler32_combine(adler, adler32(adler32(0, nullptr, 0), zeros.data(), static_cast<uInt>(rest)),
                            static_cast<z_off_t>(rest));
    stream.insert(stream.end(), tail.begin(), tail.end());
    PutBigEndian(stream, static_cast<std::uint32_t>(adler));
    return stream;
}

// The bytes of a picture's stored rows, filter bytes included, over all passes when interlaced.
inline std::uint64_t StoredSize(std::uint32_t width, std::uint32_t height, int bitsPerPixel, bool interlaced) {
    auto rows = [&](std::uint64_t w, std::uint64_t h) {
        return w == 0 ? 0 : h * (1 + (w * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8);
    };
    if (!interlaced) return rows(width, height);
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) total += rows(PNG_PASS_COLS(width, pass), PNG_PASS_ROWS(height, pass));
    return total;
}

// A whole file: the header, `before` chunks as they are, the image data in IDAT chunks of at most
// `idatSize` bytes, IEND.
inline Bytes PngOf(const Bytes& ihdr, const Bytes& before, const Bytes& stream, std::size_t idatSize = 1 << 20) {
    Bytes out = Signature();
    PutChunk(out, "IHDR", ihdr);
    out.insert(out.end(), before.begin(), before.end());
    for (std::size_t at = 0; at < stream.size(); at += idatSize)
        PutChunk(out, "IDAT",
                 Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                       stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + idatSize))));
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace qelt::pngtest
