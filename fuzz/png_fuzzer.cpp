// Fuzzes the PNG decoder: any bytes as a PNG file, decoded with every row wanted and with every
// third.
#include "fuzz/FormatFuzzing.h"
#include "image/decode/png/PngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::image::PngDecoder decoder;
    qelt::fuzzing::FuzzRowsWanted(decoder, data, size, {});
    return 0;
}
