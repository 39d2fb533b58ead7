// Fuzzes the TIFF decoder: any bytes as a TIFF file, decoded with every row wanted and with every
// third, and its second frame.
#include "fuzz/FormatFuzzing.h"
#include "image/decode/tiff/TiffDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::image::TiffDecoder decoder;
    qelt::fuzzing::FuzzRowsWanted(decoder, data, size, {.FewerRowsMayMissDamage = true, .SecondFrame = true});
    return 0;
}
