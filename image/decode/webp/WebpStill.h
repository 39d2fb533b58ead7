// A still WebP through libwebp, scaled down while decoding when the picture is large: lossy data fed
// in pieces with rows handed over as they come out, lossless data decoded from the whole file.
#pragma once

#include "image/decode/FormatDecoder.h"
#include "image/decode/PictureMemory.h"

#include <webp/decode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image::webp {

// `head` holds the file's first bytes, already read (the stream stands behind them).
bool DecodeStill(const PictureFile& file, const std::vector<std::uint8_t>& head, const WebPBitstreamFeatures& features,
                 Orientation turn, RowSink& sink, MemoryShare& share, std::string& error);

}  // namespace qelt::image::webp
