#include "image/decode/formats/BmpInfo.h"

#include "image/decode/PictureLimits.h"

#include <algorithm>
#include <cstring>

namespace qelt::image::formats {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool ReadBmpInfo(FileBytes& in, BmpInfo& info, std::string& error) {
    std::uint8_t size[4];
    if (!in.Read(size, 4)) {
        error = TruncatedText("the BMP header ends early");
        return false;
    }
    info = BmpInfo{};
    info.HeaderSize = Le32(size);
    if (!IsBmpInfoSize(info.HeaderSize)) {
        error = "not a BMP picture: its header of " + std::to_string(info.HeaderSize) + " bytes is of no known kind";
        return false;
    }
    // The fields past the first 124 bytes (a later kind) are not read; those an OS/2 2.x header
    // leaves out read as zero.
    std::uint8_t h[124] = {};
    const std::size_t present = std::min<std::uint32_t>(info.HeaderSize, 124) - 4;
    if (!in.Read(h + 4, present) || !in.Skip(info.HeaderSize - 4 - present)) {
        error = TruncatedText("the BMP header ends early");
        return false;
    }
    if (info.HeaderSize == 12) {
        // OS/2 1.x: 16-bit size fields, read signed as Windows reads them.
        info.Width = static_cast<std::int16_t>(Le16(h + 4));
        info.Height = static_cast<std::int16_t>(Le16(h + 6));
        info.Planes = Le16(h + 8);
        info.Bits = Le16(h + 10);
        return true;
    }
    info.Width = static_cast<std::int32_t>(Le32(h + 4));
    info.Height = static_cast<std::int32_t>(Le32(h + 8));
    info.Planes = Le16(h + 12);
    info.Bits = Le16(h + 14);
    info.Compression = Le32(h + 16);
    info.ColoursUsed = Le32(h + 32);
    // V2 (52 bytes) adds the colour masks, V3 (56) the alpha mask; V4 and V5 hold both. A 64-byte
    // OS/2 2.x header keeps other fields there.
    info.MasksInHeader = info.HeaderSize == 52 || info.HeaderSize == 56 || info.HeaderSize >= 108;
    info.AlphaMaskInHeader = info.HeaderSize == 56 || info.HeaderSize >= 108;
    if (info.MasksInHeader)
        for (int i = 0; i < 3; ++i) info.Masks[i] = Le32(h + 40 + 4 * i);
    if (info.AlphaMaskInHeader) info.Masks[3] = Le32(h + 52);
    return true;
}

}  // namespace qelt::image::formats
