// A TIFF directory's rows of samples, interleaved as a contiguous file stores them, read strip by
// strip or a band of tiles at a time and only where a wanted row lies.
#pragma once

#include "image/decode/PictureMemory.h"
#include "image/decode/tiff/TiffFile.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qelt::image::tiff {

struct SampleShape {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int Samples = 1;        // per pixel
    int Bits = 8;           // per sample; planes stored apart only with 8 or 16
    bool Separate = false;  // one plane per sample
};

// Bytes of one interleaved row.
std::uint64_t SampleRowBytes(const SampleShape& shape);

// Whether ReadSampleRows can read this shape.
bool SampleRowsReadable(const SampleShape& shape);

// Calls `take(y, samples)` for every row `wants(y)` in rising order, the samples interleaved
// (16-bit ones in the machine's order). False with `error` set when the data is cut or broken
// or the buffers do not fit in `share`.
bool ReadSampleRows(TiffFile& file, const SampleShape& shape, const std::function<bool(int)>& wants,
                    const std::function<void(int, const std::uint8_t*)>& take, MemoryShare& share, std::string& error);

// Whether strip or tile `index` lies within the file; sets `error` when not.
bool StrileInFile(TiffFile& file, std::uint32_t index, std::string& error);

}  // namespace qelt::image::tiff
