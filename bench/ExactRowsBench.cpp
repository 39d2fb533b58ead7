/*
 * Times the hex view of a JPEG whose rows come from libjpeg, for each JPEG of the set without an
 * orientation tag. Before timing, each benchmark compares its hex text with that of a full Qt
 * decode and skips itself with an error if they differ. Both sides go through the same drawing and
 * digitizing, so a difference points to the decoded pixels. The files are opened only when the
 * benchmarks run, not at registration, and must exist by then.
 */
#include "bench/BenchPictures.h"
#include "bench/JpegRows.h"
#include "bench/Registry.h"
#include "testing/pictures/DrawStretched.h"

#include "image/preview/Digitizer.h"
#include "image/preview/PictureOpen.h"
#include "image/preview/Preview.h"

#include <QImage>
#include <QImageReader>
#include <benchmark/benchmark.h>

namespace qelt::bench {

namespace {

std::string HexOf(const image::DecodedPicture& picture) {
    // Preview and buffer are new on every call, so nothing carries over from one picture to the
    // next. In the timed loop their setup counts as part of the measured work.
    image::Preview preview;
    preview.Clear();
    qelt::testing::DrawStretched(preview, picture, 0, 0, image::Preview::ScaleWidth, image::Preview::ScaleHeight);
    image::DisplayBuffer buffer{};
    image::Digitize(preview, false, buffer);
    return image::BuildHexView(buffer);
}

// The picture decoded whole by Qt, as RGBA rows.
class FullDecode final : public image::DecodedPicture {
public:
    explicit FullDecode(const std::string& path) {
        QImageReader reader(QString::fromStdString(path));
        // Decoded at four bytes a pixel, 8000 x 6000 takes 192,000,000 bytes, more than Qt's
        // default limit allows. The setting is static and holds for the whole process.
        reader.setAllocationLimit(0);
        // A failed read gives a null image, which stays null through the conversion and is what
        // Valid tests. RGBA8888 fixes the byte order in memory as R, G, B, A on any machine.
        image_ = reader.read().convertToFormat(QImage::Format_RGBA8888);
    }
    bool Valid() const { return !image_.isNull(); }
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    // Points into image_, so the row is good only as long as this object lives.
    const std::uint8_t* Row(int y) const override { return image_.constScanLine(y); }

private:
    QImage image_;
};

}  // namespace

void RegisterExactRowBenchmarks(const std::string& folder, RatioReporter& reporter) {
    for (const BenchPicture& picture : BenchPictures()) {
        // Only plain JPEGs: this decoder neither turns pictures nor reads other formats.
        if (std::string(picture.Format) != "jpeg" || picture.ExifOrientation != 0) continue;
        const std::string path = PicturePath(folder, picture);
        const std::string name = "Open/" + picture.Name + "/exact rows via libjpeg";
        // The lambda holds its own copy of the path, because it runs after this function has
        // returned.
        benchmark::RegisterBenchmark(
            name.c_str(),
            [path](benchmark::State& state) {
                // Worth measuring only while it gives the very dots of a full decode (the tool itself
                // decodes large JPEGs scaled, which is faster still but not exact).
                std::string error;
                std::unique_ptr<JpegRowPicture> rows = JpegRowPicture::Load(path, error);
                {
                    // The inner block frees the fully decoded image before the timing starts.
                    const FullDecode full(path);
                    if (!full.Valid() || !rows) {
                        state.SkipWithError(rows ? "Qt cannot decode the picture" : error.c_str());
                        return;
                    }
                    if (HexOf(*rows) != HexOf(full)) {
                        state.SkipWithError("the rows decoded alone give other dots than the full decode");
                        return;
                    }
                }
                for (auto _ : state) {
                    // Loaded anew in every iteration, since the decode is what is measured. The
                    // new picture is complete before the assignment frees the old one, so both are
                    // in memory for a moment.
                    rows = JpegRowPicture::Load(path, error);
                    if (!rows) {
                        // SkipWithError does not leave a range-based loop by itself, hence the
                        // break; it also keeps the null pointer from reaching HexOf.
                        state.SkipWithError(error.c_str());
                        break;
                    }
                    benchmark::DoNotOptimize(HexOf(*rows));
                }
            })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        reporter.AddFigure({name, "Open/" + picture.Name + "/Qt decode", 1, 1, "ms", 0});
    }
}

}  // namespace qelt::bench
