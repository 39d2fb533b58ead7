// The run-length data of RLE4 and RLE8 BMPs, unpacked into rows of palette indices.
#pragma once

#include "image/decode/formats/FileBytes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qelt::image::formats {

// Each stored row once it is filled: its number in the file's order (0 the first stored) and one
// index a pixel.
using RleRow = std::function<void(int storedRow, const std::uint8_t* indices)>;

// Reads the runs from the reader's position up to the end-of-bitmap code, into `row` (`width` bytes
// the caller owns). Every pixel must be set: a picture whose runs, deltas or an early end leave any
// pixel without a value, or whose data ends before its end code, is refused with `error` set.
// Runs past a row's end are cut at it, as Qt cuts them.
bool UnpackBmpRle(FileBytes& in, int bits, int width, int height, std::uint8_t* row, const RleRow& done,
                  std::string& error);

}  // namespace qelt::image::formats
