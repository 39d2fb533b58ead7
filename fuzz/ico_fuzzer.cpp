// Fuzzes our ICO and CUR reader: any bytes as an icon, its PNG pictures read by the PNG decoder.
#include "fuzz/FormatFuzzing.h"
#include "image/decode/formats/IcoDecoder.h"
#include "image/decode/png/PngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::image::PngDecoder png;
    qelt::image::formats::IcoDecoder decoder(&png);
    qelt::fuzzing::FuzzDecoder(decoder, data, size);
    return 0;
}
