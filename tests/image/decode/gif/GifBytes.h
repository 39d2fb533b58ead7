// GIF files byte by byte for the decoder's tests: any palette, index, extension and frame layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image::testing {

struct GifFrame {
    int Left = 0;
    int Top = 0;
    int Width = 1;
    int Height = 1;
    std::vector<std::uint8_t> Indices;  // Width * Height, row by row as shown
    std::vector<std::uint8_t> Local;    // a local table (R, G, B per entry, a power of two), or none
    bool Interlaced = false;
    bool Control = false;  // a graphic control extension before the frame
    int Disposal = 0;
    int Transparent = -1;
    int Delay = 0;     // hundredths of a second, in the control block
    std::string Data;  // LZW data as stored (code size, sub-blocks), in place of the indices' own
};

struct Gif {
    int Width = 1;
    int Height = 1;
    std::vector<std::uint8_t> Global;  // R, G, B per entry, a power of two, or none
    int GlobalBits = 0;                // the declared size when there is no table: 2 << GlobalBits entries
    int Background = 0;
    std::vector<GifFrame> Frames;
    bool Trailer = true;
};

inline std::string Le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

// log2 of a table's entry count, less one, as the flags hold it.
inline int TableBits(const std::vector<std::uint8_t>& table) {
    int bits = 0;
    while ((2 << bits) * 3 < static_cast<int>(table.size())) ++bits;
    return bits;
}

// LZW codes' bytes as stored: the minimum code size, the bytes in sub-blocks, the empty block.
inline std::string SubBlocks(const std::string& bytes, int minimumCodeSize) {
    std::string blocks(1, static_cast<char>(minimumCodeSize));
    for (std::size_t i = 0; i < bytes.size(); i += 255) {
        const std::string block = bytes.substr(i, 255);
        blocks += static_cast<char>(block.size());
        blocks += block;
    }
    blocks += '\0';
    return blocks;
}

// The indices as LZW codes of a fixed width: a clear code every few literals keeps the table from
// growing a bit, so no string table is needed and any index (also past the palette) can be sent.
// `clears` more clear codes go before index `clearsAt` (or before the end code, at the end):
// clear codes make no pixel, so they cost a decoder work no pixel pays for.
inline std::string LzwData(const std::vector<std::uint8_t>& indices, int minimumCodeSize, std::size_t clearsAt = 0,
                           int clears = 0) {
    const unsigned clear = 1u << minimumCodeSize;
    const int width = minimumCodeSize + 1;
    const std::size_t run = (std::size_t{1} << minimumCodeSize) / 2;
    std::string bytes;
    std::uint32_t bits = 0;
    int used = 0;
    const auto put = [&](unsigned code) {
        bits |= code << used;
        used += width;
        while (used >= 8) {
            bytes += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            used -= 8;
        }
    };
    const auto putClears = [&] {
        for (int n = 0; n < clears; ++n) put(clear);
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i == clearsAt) putClears();
        if (i % run == 0) put(clear);
        put(indices[i]);
    }
    if (clearsAt >= indices.size()) putClears();
    put(clear + 1);
    if (used > 0) bytes += static_cast<char>(bits & 0xFF);
    return SubBlocks(bytes, minimumCodeSize);
}

// The stored data of 3-bit codes (minimum code size 2, a clear code before every two literals):
// the first `before` indices, `clears` clear codes, the rest of them and the end code.
inline std::string ClearRunData(const std::vector<std::uint8_t>& indices, std::size_t before, int clears) {
    return LzwData(indices, 2, before, clears);
}

// The order an interlaced frame stores its rows in.
inline std::vector<int> InterlacedRows(int height) {
    std::vector<int> rows;
    for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
        for (int y = start; y < height; y += step) rows.push_back(y);
    return rows;
}

inline std::string GifBytes(const Gif& gif) {
    std::string out = "GIF89a" + Le16(gif.Width) + Le16(gif.Height);
    const bool global = !gif.Global.empty();
    const int globalBits = global ? TableBits(gif.Global) : gif.GlobalBits;
    out += static_cast<char>((global ? 0x80 : 0) | 0x70 | globalBits);
    out += static_cast<char>(gif.Background);
    out += '\0';
    out.append(gif.Global.begin(), gif.Global.end());
    for (const GifFrame& frame : gif.Frames) {
        if (frame.Control) {
            out += "\x21\xF9\x04";
            out += static_cast<char>((frame.Disposal << 2) | (frame.Transparent >= 0 ? 1 : 0));
            out += Le16(frame.Delay);
            out += static_cast<char>(frame.Transparent >= 0 ? frame.Transparent : 0);
            out += '\0';
        }
        const bool local = !frame.Local.empty();
        const int bits = local ? TableBits(frame.Local) : globalBits;
        out += "\x2C" + Le16(frame.Left) + Le16(frame.Top) + Le16(frame.Width) + Le16(frame.Height);
        out += static_cast<char>((local ? 0x80 : 0) | (frame.Interlaced ? 0x40 : 0) | (local ? bits : 0));
        out.append(frame.Local.begin(), frame.Local.end());
        if (!frame.Data.empty()) {
            out += frame.Data;
            continue;
        }
        std::vector<std::uint8_t> stored;
        std::vector<int> rows;
        for (int y = 0; y < frame.Height; ++y) rows.push_back(y);
        if (frame.Interlaced) rows = InterlacedRows(frame.Height);
        for (const int y : rows)
            for (int x = 0; x < frame.Width; ++x)
                stored.push_back(frame.Indices[static_cast<std::size_t>(y * frame.Width + x)]);
        out += LzwData(stored, std::max(2, bits + 1));
    }
    if (gif.Trailer) out += ';';
    return out;
}

// A palette of `entries` distinct colours.
inline std::vector<std::uint8_t> Palette(int entries, int seed = 0) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < entries; ++i) {
        rgb.push_back(static_cast<std::uint8_t>(37 * i + 11 * seed));
        rgb.push_back(static_cast<std::uint8_t>(255 - 23 * i + 5 * seed));
        rgb.push_back(static_cast<std::uint8_t>(91 * i + 60 + seed));
    }
    return rgb;
}

// Width * height indices below `entries`, varied.
inline std::vector<std::uint8_t> Pattern(int width, int height, int entries, int seed = 0) {
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(static_cast<std::uint8_t>((x * 7 + y * 3 + seed + (x * y) % 5) % entries));
    return indices;
}

}  // namespace qelt::image::testing
