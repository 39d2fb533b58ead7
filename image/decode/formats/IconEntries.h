// The pictures an ICO or CUR directory lists, each measured by its own header.
#pragma once

#include "image/decode/formats/FileBytes.h"

#include <cstdint>
#include <string>

namespace qelt::image::formats {

struct IconEntry {
    bool Png = false;
    std::uint64_t Offset = 0;
    std::uint64_t Bytes = 0;  // as the directory gives it
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    int Bits = 0;           // bits a pixel
    int DirectoryBits = 0;  // what an ICO's directory says, for a bitmap header that leaves it out
};

// Reads the directory and picks the largest entry: most pixels, then most bits a pixel, then the
// first. Entries whose bytes are neither a bitmap nor a PNG are passed over. False with `error` set
// when the directory is broken, an entry runs past the file's end or none can be read.
bool PickIconEntry(FileBytes& in, IconEntry& best, std::string& error);

}  // namespace qelt::image::formats
