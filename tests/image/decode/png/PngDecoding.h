// Bytes of a PNG file through the decoder as the dispatcher calls it: an open file, frame 0.
#pragma once

#include "image/decode/png/PngDecoder.h"
#include "tests/image/HeldRows.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace qelt::pngtest {

inline image::DecodeOutcome DecodePng(const std::vector<std::uint8_t>& bytes, image::RowSink& sink, int frame = 0) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return {false, "no temporary file", 1};
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    image::PngDecoder decoder;
    const image::DecodeOutcome outcome = decoder.Decode({file, bytes.size()}, frame, {}, sink);
    std::fclose(file);
    return outcome;
}

}  // namespace qelt::pngtest
