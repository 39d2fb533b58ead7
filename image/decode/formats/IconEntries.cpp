#include "image/decode/formats/IconEntries.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/formats/BmpInfo.h"

#include <cstring>
#include <vector>

namespace qelt::image::formats {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// The entry's size and depth from the header at its offset; false when there is none to read.
bool Measure(FileBytes& in, IconEntry& entry) {
    std::uint8_t head[40];
    if (!in.ReadAt(entry.Offset, head, 16)) return false;
    if (std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0) {
        if (!in.ReadAt(entry.Offset, head, 26) || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
        entry.Png = true;
        entry.Width = Be32(head + 16);
        entry.Height = Be32(head + 20);
        const int channels[] = {1, 0, 3, 1, 2, 0, 4};
        entry.Bits = head[25] <= 6 ? head[24] * channels[head[25]] : 0;
        // PNG sizes stop below 2^31, so the pixel count stays in range.
        return entry.Width > 0 && entry.Height > 0 && entry.Width <= 0x7FFFFFFF && entry.Height <= 0x7FFFFFFF;
    }
    // A bitmap: its info header, whose height counts the colour rows and the mask's.
    if (!IsBmpInfoSize(Le32(head)) || Le32(head) == 12 || Le32(head) > 124) return false;
    entry.Width = static_cast<std::int32_t>(Le32(head + 4));
    entry.Height = static_cast<std::int32_t>(Le32(head + 8)) / 2;
    entry.Bits = head[14] | head[15] << 8;
    if (entry.Bits == 0) entry.Bits = entry.DirectoryBits;
    return entry.Width > 0 && entry.Height > 0;
}

}  // namespace

bool PickIconEntry(FileBytes& in, IconEntry& best, std::string& error) {
    std::uint8_t dir[6];
    if (!in.Read(dir, sizeof dir)) {
        error = TruncatedText("the icon's directory ends early");
        return false;
    }
    const unsigned type = dir[2] | dir[3] << 8;
    const unsigned count = dir[4] | dir[5] << 8;
    if (dir[0] != 0 || dir[1] != 0 || (type != 1 && type != 2) || count == 0) {
        error = "not an icon: its directory is of no known kind";
        return false;
    }
    MemoryShare memory;
    if (!memory.Take(16u * count, error)) return false;
    std::vector<std::uint8_t> entries(16u * count);
    if (!in.Read(entries.data(), entries.size())) {
        error = TruncatedText("the icon's directory ends early");
        return false;
    }
    bool found = false;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t* e = &entries[16u * i];
        IconEntry entry;
        entry.Bytes = Le32(e + 8);
        entry.Offset = Le32(e + 12);
        // A cursor keeps its hot spot where an icon keeps its planes and bits.
        entry.DirectoryBits = type == 1 ? (e[6] | e[7] << 8) : 0;
        // A picture that runs past the file's end is cut off, not merely unusual.
        if (entry.Offset > in.Size() || entry.Bytes > in.Size() - entry.Offset) {
            error = TruncatedText("picture " + std::to_string(i) + " of the icon runs past the end of the file");
            return false;
        }
        if (!Measure(in, entry)) continue;
        const std::int64_t pixels = entry.Width * entry.Height;
        if (!found || pixels > best.Width * best.Height ||
            (pixels == best.Width * best.Height && entry.Bits > best.Bits)) {
            best = entry;
            found = true;
        }
    }
    if (!found) error = TruncatedText("none of the icon's " + std::to_string(count) + " pictures can be read");
    return found;
}

}  // namespace qelt::image::formats
