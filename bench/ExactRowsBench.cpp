#include "bench/BenchPictures.h"
#include "bench/JpegRows.h"
#include "bench/Registry.h"

#include "image/Digitizer.h"
#include "image/PictureOpen.h"
#include "image/Preview.h"
#include "image/qt/QtPictureDecoder.h"

#include <benchmark/benchmark.h>

namespace qelt::bench {

namespace {

std::string HexOf(const image::DecodedPicture& picture) {
    image::Preview preview;
    preview.Cls();
    preview.PaintPicture(picture, 0, 0, image::Preview::ScaleWidth, image::Preview::ScaleHeight);
    image::DisplayBuffer buffer{};
    image::Digitize(preview, false, buffer);
    return image::BuildHexView(buffer);
}

}  // namespace

void RegisterExactRowBenchmarks(const std::string& folder, RatioReporter& reporter) {
    for (const BenchPicture& picture : BenchPictures()) {
        // Only plain JPEGs: this decoder neither turns pictures nor reads other formats.
        if (std::string(picture.Format) != "jpeg" || picture.ExifOrientation != 0) continue;
        const std::string path = PicturePath(folder, picture);
        const std::string name = "Open/" + picture.Name + "/exact rows via libjpeg";
        benchmark::RegisterBenchmark(name.c_str(), [path](benchmark::State& state) {
            // Worth measuring only while it gives the tool's very bytes.
            image::QtPictureDecoder decoder;
            image::DecodeResult full = decoder.Load(path);
            std::string error;
            std::unique_ptr<JpegRowPicture> rows = JpegRowPicture::Load(path, error);
            if (!full.Picture || !rows) {
                state.SkipWithError(full.Picture ? error.c_str() : full.Error.c_str());
                return;
            }
            if (HexOf(*rows) != HexOf(*full.Picture)) {
                state.SkipWithError("the rows decoded alone give other dots than the full decode");
                return;
            }
            full.Picture.reset();
            for (auto _ : state) {
                rows = JpegRowPicture::Load(path, error);
                if (!rows) {
                    state.SkipWithError(error.c_str());
                    break;
                }
                benchmark::DoNotOptimize(HexOf(*rows));
            }
        })->Unit(benchmark::kMillisecond)->MinTime(0.5);
        const double goal = picture.Name == "jpeg-8000x6000" ? 0.5 : 0;
        reporter.AddFigure({name, "Open/" + picture.Name + "/Qt decode", 1, 1, "ms", goal});
    }
}

}  // namespace qelt::bench
