// BMP files of every header kind built byte by byte, with pixels and run-length data to match.
#pragma once

#include "tests/image/ParityPictures.h"
#include "tests/image/decode/formats/Decoding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qelt::image::testing {

struct BmpLayout {
    int Width = 1;
    int Height = 1;  // negative: rows stored top-down
    int Bits = 24;
    std::uint32_t Compression = 0;
    std::uint32_t HeaderSize = 40;
    Bytes Palette;  // as stored: 3 bytes an entry for a 12-byte header, else 4
    std::uint32_t ColoursUsed = 0;
    std::array<std::uint32_t, 4> Masks{};  // in the header from 52 bytes on (alpha from 56)
    bool MasksAfterHeader = false;         // the three masks of a 40-byte header's bit fields
    Bytes Pixels;                          // as stored
    std::optional<std::uint32_t> DataOffset;
    Bytes Gap;  // bytes between the palette and the pixels
};

inline Bytes BmpFile(const BmpLayout& s) {
    using parity::Le;
    Bytes info;
    Le(info, s.HeaderSize, 4);
    if (s.HeaderSize == 12) {
        Le(info, static_cast<std::uint32_t>(s.Width), 2);
        Le(info, static_cast<std::uint32_t>(s.Height), 2);
        Le(info, 1, 2);
        Le(info, static_cast<std::uint32_t>(s.Bits), 2);
    } else {
        Le(info, static_cast<std::uint32_t>(s.Width), 4);
        Le(info, static_cast<std::uint32_t>(s.Height), 4);
        Le(info, 1, 2);
        Le(info, static_cast<std::uint32_t>(s.Bits), 2);
        Le(info, s.Compression, 4);
        Le(info, static_cast<std::uint32_t>(s.Pixels.size()), 4);
        Le(info, 2835, 4);
        Le(info, 2835, 4);
        Le(info, s.ColoursUsed, 4);
        Le(info, 0, 4);
        if (s.HeaderSize >= 52 && s.HeaderSize != 64)
            for (int i = 0; i < (s.HeaderSize >= 56 ? 4 : 3); ++i) Le(info, s.Masks[static_cast<std::size_t>(i)], 4);
        if (s.HeaderSize >= 108 && s.HeaderSize != 64) Le(info, 0x73524742, 4);  // 'sRGB'
        info.resize(s.HeaderSize, 0);
    }
    if (s.MasksAfterHeader)
        for (int i = 0; i < 3; ++i) Le(info, s.Masks[static_cast<std::size_t>(i)], 4);
    const auto offset = static_cast<std::uint32_t>(14 + info.size() + s.Palette.size() + s.Gap.size());
    Bytes out = {'B', 'M'};
    Le(out, static_cast<std::uint32_t>(offset + s.Pixels.size()), 4);
    Le(out, 0, 4);
    Le(out, s.DataOffset.value_or(offset), 4);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), s.Palette.begin(), s.Palette.end());
    out.insert(out.end(), s.Gap.begin(), s.Gap.end());
    out.insert(out.end(), s.Pixels.begin(), s.Pixels.end());
    return out;
}

// Rows of random bits, each padded to four bytes.
inline Bytes RandomRows(parity::Sequence& seq, int width, int height, int bits) {
    const auto stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    const auto used = static_cast<std::size_t>((width * bits + 7) / 8);
    Bytes rows;
    for (int y = 0; y < std::abs(height); ++y) {
        for (std::size_t i = 0; i < stride; ++i) rows.push_back(i < used ? seq.Byte() : 0);
    }
    return rows;
}

// A palette of `count` random entries of `entryBytes`.
inline Bytes RandomPalette(parity::Sequence& seq, int count, int entryBytes = 4) {
    Bytes palette;
    for (int i = 0; i < count * entryBytes; ++i) palette.push_back(seq.Byte());
    return palette;
}

// Run-length data for rows of indices (given top row last, as stored): runs where a value repeats,
// absolute stretches elsewhere, an end of line after each row and the end of bitmap.
inline Bytes RleData(const std::vector<Bytes>& storedRows, int bits) {
    Bytes out;
    for (const Bytes& row : storedRows) {
        std::size_t x = 0;
        while (x < row.size()) {
            std::size_t run = 1;
            while (x + run < row.size() && run < 255 && row[x + run] == row[x]) ++run;
            if (run >= 3 || row.size() - x < 3) {
                out.push_back(static_cast<std::uint8_t>(run));
                out.push_back(bits == 8 ? row[x] : static_cast<std::uint8_t>(row[x] << 4 | row[x]));
                x += run;
                continue;
            }
            std::size_t n = 3;
            while (x + n < row.size() && n < 254) ++n;
            if (bits == 4) n &= ~std::size_t{1};
            if (n < 3) n = 3;
            n = std::min(n, row.size() - x);
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(n));
            std::size_t bytes = 0;
            for (std::size_t i = 0; i < n; i += bits == 8 ? 1 : 2, ++bytes) {
                if (bits == 8)
                    out.push_back(row[x + i]);
                else
                    out.push_back(static_cast<std::uint8_t>(row[x + i] << 4 | (i + 1 < n ? row[x + i + 1] : 0)));
            }
            if (bytes % 2 == 1) out.push_back(0);
            x += n;
        }
        out.insert(out.end(), {0, 0});
    }
    out.back() = 1;  // the last end of line becomes the end of bitmap
    return out;
}

// Stored rows of indices below `colours`, with repeats so that runs occur.
inline std::vector<Bytes> RandomIndexRows(parity::Sequence& seq, int width, int height, int colours) {
    std::vector<Bytes> rows(static_cast<std::size_t>(height));
    for (Bytes& row : rows) {
        while (row.size() < static_cast<std::size_t>(width)) {
            const auto value = static_cast<std::uint8_t>(seq.Next() % static_cast<std::uint32_t>(colours));
            const std::size_t repeat = seq.Next() % 3 == 0 ? 1 + seq.Next() % 12 : 1;
            for (std::size_t i = 0; i < repeat && row.size() < static_cast<std::size_t>(width); ++i)
                row.push_back(value);
        }
    }
    return rows;
}

}  // namespace qelt::image::testing
