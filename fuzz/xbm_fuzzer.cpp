// Fuzzes our XBM reader: any bytes as an X bitmap source.
#include "fuzz/FormatFuzzing.h"
#include "image/decode/formats/XbmDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::image::formats::XbmDecoder decoder;
    qelt::fuzzing::FuzzDecoder(decoder, data, size);
    return 0;
}
