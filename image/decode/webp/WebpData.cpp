/*
 * Appends bytes from a picture's stream to a vector, either a stretch from the current position or
 * the whole file from its start.
 */
#include "image/decode/webp/WebpData.h"

namespace qelt::image::webp {

bool ReadMore(const PictureFile& file, std::size_t bytes, std::vector<std::uint8_t>& data) {
    const std::size_t before = data.size();
    data.resize(before + bytes);
    const std::size_t got = std::fread(data.data() + before, 1, bytes, file.Stream);
    // A short read at the end is no failure: the vector shrinks to what came, so callers detect
    // the end by its size.
    data.resize(before + got);
    return !std::ferror(file.Stream);
}

bool ReadWhole(const PictureFile& file, std::vector<std::uint8_t>& data, MemoryShare& share, std::string& error) {
    if (!share.Take(file.Size, error)) return false;
    data.clear();
    data.reserve(static_cast<std::size_t>(file.Size));
    if (std::fseek(file.Stream, 0, SEEK_SET) != 0 || !ReadMore(file, static_cast<std::size_t>(file.Size), data)) {
        error = "the file could not be read";
        return false;
    }
    return true;
}

}  // namespace qelt::image::webp
