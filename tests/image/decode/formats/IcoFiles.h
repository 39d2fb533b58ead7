// ICO and CUR files built byte by byte: bitmap pictures with their masks, and PNG pictures.
#pragma once

#include "tests/image/ParityPictures.h"
#include "tests/image/decode/formats/BmpFiles.h"

#include <cstdint>
#include <vector>

namespace qelt::image::testing {

struct IconPicture {
    int Width = 1;
    int Height = 1;
    int Bits = 32;
    Bytes Data;  // the bitmap from its info header on, or the PNG file
};

// A bitmap picture: info header (height doubled), palette, colour rows and mask rows, bottom-up.
inline IconPicture IconBitmap(parity::Sequence& s, int width, int height, int bits, int colours = 0) {
    using parity::Le;
    IconPicture p{width, height, bits, {}};
    Le(p.Data, 40, 4);
    Le(p.Data, static_cast<std::uint32_t>(width), 4);
    Le(p.Data, static_cast<std::uint32_t>(2 * height), 4);
    Le(p.Data, 1, 2);
    Le(p.Data, static_cast<std::uint32_t>(bits), 2);
    for (int i = 0; i < 4; ++i) Le(p.Data, 0, 4);
    Le(p.Data, static_cast<std::uint32_t>(colours), 4);
    Le(p.Data, 0, 4);
    if (bits <= 8) {
        const Bytes palette = RandomPalette(s, colours != 0 ? colours : 1 << bits);
        p.Data.insert(p.Data.end(), palette.begin(), palette.end());
    }
    const Bytes rows = RandomRows(s, width, height, bits);
    p.Data.insert(p.Data.end(), rows.begin(), rows.end());
    const Bytes mask = RandomRows(s, width, height, 1);
    p.Data.insert(p.Data.end(), mask.begin(), mask.end());
    return p;
}

// An icon (type 1) or cursor (type 2) holding the pictures in this order.
inline Bytes IconFile(const std::vector<IconPicture>& pictures, int type = 1) {
    using parity::Le;
    Bytes out;
    Le(out, 0, 2);
    Le(out, static_cast<std::uint32_t>(type), 2);
    Le(out, static_cast<std::uint32_t>(pictures.size()), 2);
    auto offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (const IconPicture& p : pictures) {
        out.push_back(static_cast<std::uint8_t>(p.Width));  // 256 is written as 0
        out.push_back(static_cast<std::uint8_t>(p.Height));
        out.push_back(p.Bits <= 8 ? static_cast<std::uint8_t>(1 << p.Bits) : 0);
        out.push_back(0);
        Le(out, type == 1 ? 1 : 3, 2);  // planes, or the hot spot's x
        Le(out, type == 1 ? static_cast<std::uint32_t>(p.Bits) : 5, 2);
        Le(out, static_cast<std::uint32_t>(p.Data.size()), 4);
        Le(out, offset, 4);
        offset += static_cast<std::uint32_t>(p.Data.size());
    }
    for (const IconPicture& p : pictures) out.insert(out.end(), p.Data.begin(), p.Data.end());
    return out;
}

}  // namespace qelt::image::testing
