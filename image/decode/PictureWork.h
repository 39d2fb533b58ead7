// The work budget beside the memory budget: what a small file may make a decoder do, bounded by
// what an honest file of its size and pixels needs, and the refusals that name each limit.
#pragma once

#include "image/decode/PictureLimits.h"

#include <cstdint>
#include <string>

namespace qelt::image {

// Bytes a picture's samples may inflate to: inflating is the one cost no skipped row saves (about
// 2 ns a byte), and 8-bit RGBA at the pixel limit (480 MB) stays below it.
constexpr std::uint64_t MaxInflatedBytes = std::uint64_t{512} << 20;

// Pixels a side: libraries spend tens of nanoseconds on every row however narrow, so 1 x 120 000 000
// pixels in a few hundred bytes would take seconds. libpng's and Qt's own limit.
constexpr std::uint32_t MaxPictureSide = 1'000'000;

// A TIFF's pages: scanners and fax software write hundreds; libtiff walks every directory before
// the last, and a chain of a million took 2.3 s and 117 MB to count.
constexpr int MaxTiffPages = 10'000;

// Strips or tiles of one TIFF page: a 120-megapixel page in strips of one row has 10 954, in
// libtiff's default tiles of 256 x 256 about 2 000; each costs a reader microseconds however small.
constexpr std::uint64_t MaxTiffPieces = std::uint64_t{1} << 18;

inline std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

inline std::string TooManyInflatedBytesText(const char* format, std::uint64_t bytes) {
    return "the picture's samples hold " + Megabytes(bytes) + ", more than the " + Megabytes(MaxInflatedBytes) + " a " +
           format + " may hold to be shown without a long wait";
}

inline std::string SideTooLongText(const char* format, std::int64_t width, std::int64_t height) {
    return "the picture is " + PictureSizeText(width, height) + ", more than the " + std::to_string(MaxPictureSide) +
           " pixels a side that a " + format + " may have to be opened";
}

// `count` of something (pages, strips, frames) past `limit`, more than any encoder writes.
inline std::string TooManyText(const std::string& what, std::uint64_t limit, const std::string& advice) {
    return "the file holds more than " + std::to_string(limit) + " " + what + ", more than any encoder writes; " +
           advice;
}

}  // namespace qelt::image
