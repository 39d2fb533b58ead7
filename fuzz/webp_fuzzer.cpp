// Fuzzes the WebP decoder: any bytes as a WebP file, decoded with every row wanted and with every
// third, its second frame, and its first frames walked in one decode.
#include "fuzz/FormatFuzzing.h"
#include "image/decode/webp/WebpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::image::WebpDecoder decoder;
    qelt::fuzzing::FuzzRowsWanted(decoder, data, size, {.SecondFrame = true, .Walk = true});
    return 0;
}
