// Fuzzes our ICO and CUR reader: any bytes as an icon. PNG pictures go to a stand-in that reads
// every byte handed over and refuses them, so the icon's own parsing is what is fuzzed.
#include "fuzz/FormatFuzzing.h"
#include "image/formats/IcoDecoder.h"

namespace {

class ReadingPng final : public qelt::image::FormatDecoder {
public:
    const char* Name() const override { return "PNG"; }
    bool Claims(const std::uint8_t*, std::size_t) const override { return true; }
    qelt::image::DecodeOutcome Decode(const qelt::image::PictureFile& file, int, qelt::image::Orientation,
                                      qelt::image::RowSink&) override {
        std::uint8_t buffer[4096];
        std::uint64_t read = 0;
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.Stream)) > 0;) read += got;
        if (read != file.Size) qelt::fuzzing::Fail("the PNG picture handed over is not the size it claims");
        qelt::image::DecodeOutcome outcome;
        outcome.Error = "a PNG";
        return outcome;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadingPng png;
    qelt::image::formats::IcoDecoder decoder(&png);
    qelt::fuzzing::FuzzDecoder(decoder, data, size);
    return 0;
}
