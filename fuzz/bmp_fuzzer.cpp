// Fuzzes our BMP reader: any bytes as a BMP file.
#include "fuzz/FormatFuzzing.h"
#include "image/decode/formats/BmpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::image::formats::BmpDecoder decoder;
    qelt::fuzzing::FuzzDecoder(decoder, data, size);
    return 0;
}
