/*
 * Finds the orientation by hopping from header to header with small reads at absolute offsets. The
 * first two bytes choose the path: a JPEG is walked segment by segment until one holds EXIF data,
 * whose TIFF structure is then read in place, and other files are tried as TIFF from offset 0. A
 * short read, a wrong mark or a value out of range ends in AsStored, so there is no separate error
 * result.
 */
#include "image/decode/ExifOrientation.h"

#include <array>
#include <cstdint>

namespace qelt::image {

namespace {

constexpr unsigned AsStored = 1;
constexpr std::uint16_t OrientationTag = 274;

bool ReadAt(std::istream& file, std::streamoff offset, unsigned char* bytes, std::streamsize count) {
    // An earlier read may have run into the end of the file; without clearing that state the seek
    // and the read would both fail.
    file.clear();
    file.seekg(offset);
    file.read(reinterpret_cast<char*>(bytes), count);
    return file.gcount() == count;
}

// The orientation tag of the first directory of the TIFF structure at `base`.
unsigned FromTiffAt(std::istream& file, std::streamoff base) {
    std::array<unsigned char, 8> header{};
    if (!ReadAt(file, base, header.data(), header.size())) return AsStored;
    const bool little = header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0;
    const bool big = header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42;
    if (!little && !big) return AsStored;
    const auto u16 = [little](const unsigned char* p) {
        return static_cast<std::uint16_t>(little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
    };
    const auto u32 = [little](const unsigned char* p) {
        return little ? std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                            std::uint32_t{p[3]} << 24
                      : std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 |
                            std::uint32_t{p[0]} << 24;
    };
    // Offsets inside the structure count from its own start, not the file's, hence `base`: it is 0
    // for a TIFF file but lies inside the segment for a JPEG.
    const std::streamoff directory = base + static_cast<std::streamoff>(u32(&header[4]));
    std::array<unsigned char, 2> count{};
    if (!ReadAt(file, directory, count.data(), count.size())) return AsStored;
    const unsigned entries = u16(count.data());
    for (unsigned i = 0; i < entries; ++i) {
        std::array<unsigned char, 12> entry{};  // tag, type, count, value
        if (!ReadAt(file, directory + 2 + 12 * static_cast<std::streamoff>(i), entry.data(), entry.size()))
            return AsStored;
        if (u16(&entry[0]) != OrientationTag) continue;
        if (u16(&entry[2]) != 3 || u32(&entry[4]) != 1) return AsStored;  // one SHORT
        // A SHORT fills the first two of the four value bytes in either byte order: 06 00 00 00 in
        // an "II" file and 00 06 00 00 in an "MM" file both give 6.
        const unsigned value = u16(&entry[8]);
        return value >= 1 && value <= 8 ? value : AsStored;
    }
    return AsStored;
}

// The TIFF structure inside a JPEG's EXIF segment, which comes before the first frame.
unsigned FromJpeg(std::istream& file) {
    std::streamoff offset = 2;
    for (;;) {
        std::array<unsigned char, 4> marker{};  // FF, code, length
        if (!ReadAt(file, offset, marker.data(), marker.size()) || marker[0] != 0xFF) return AsStored;
        const int code = marker[1];
        const std::streamoff length = marker[2] << 8 | marker[3];
        if (length < 2 || code == 0xDA ||
            (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC))
            return AsStored;  // the picture data begins: no EXIF before it
        if (code == 0xE1 && length >= 8 + 6) {
            std::array<unsigned char, 6> name{};
            if (ReadAt(file, offset + 4, name.data(), name.size()) &&
                name == std::array<unsigned char, 6>{'E', 'x', 'i', 'f', 0, 0})
                return FromTiffAt(file, offset + 10);
        }
        // The length counts its own two bytes but not the two of the marker. A segment at offset 2
        // with length 16 is followed by one at 20. As lengths below 2 are refused above, each pass
        // moves forward.
        offset += 2 + length;
    }
}

}  // namespace

unsigned ExifOrientationOf(std::istream& file) {
    std::array<unsigned char, 2> magic{};
    if (!ReadAt(file, 0, magic.data(), magic.size())) return AsStored;
    if (magic[0] == 0xFF && magic[1] == 0xD8) return FromJpeg(file);
    return FromTiffAt(file, 0);
}

}  // namespace qelt::image
