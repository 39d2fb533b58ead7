// A still WebP through libwebp's incremental decoder: the file fed in pieces, rows handed over as
// they come out, scaled down while decoding when the picture is large.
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
