// Fuzzes our PNM reader: any bytes as a PBM, PGM or PPM file.
#include "fuzz/FormatFuzzing.h"
#include "image/decode/formats/PnmDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::image::formats::PnmDecoder decoder;
    qelt::fuzzing::FuzzDecoder(decoder, data, size);
    return 0;
}
