/*
 * Times the opening of each sample picture in stages and sets each stage against Qt's bare decode
 * of the same file. Registration only builds the case names and hands over lambdas; the decoding
 * happens when the benchmark library runs them, so each lambda carries its own copy of the path
 * and makes its own reader or decoder. Four cases decode inside the timed loop. The other two
 * decode once beforehand, so that only the work on the decoded pixels is timed. The strings that
 * name the cases also name the figures given to the reporter, which is how a ratio finds its two
 * times.
 */
#include "bench/BenchPictures.h"
#include "bench/Registry.h"
#include "testing/pictures/DrawStretched.h"

#include "image/preview/Digitizer.h"
#include "image/preview/PictureOpen.h"
#include "image/prepare/PreparePicture.h"
#include "image/preview/Preview.h"
#include "testing/qt/QtPictureDecoder.h"
#include "tests/image/HeldRows.h"
#include "tests/image/WholePicture.h"

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>

namespace qelt::bench {

namespace {

// Large pictures take a good part of a second each: a few iterations are enough.
constexpr double MinSeconds = 0.5;

// Qt's reader on the file, told to scale when `scaled` is valid.
void TimeQtDecode(benchmark::State& state, const std::string& path, QSize scaled) {
    // Converted once, outside the loop, so that the string conversion is not part of the time.
    const QString file = QString::fromStdString(path);
    for (auto _ : state) {
        // A new reader for each iteration: one that has read its still picture is at the end of
        // the file, and would not decode it again.
        QImageReader reader(file);
        // A default QSize is -1 x -1 and so not valid, which is how the plain decode case asks for
        // no scaling.
        if (scaled.isValid()) reader.setScaledSize(scaled);
        QImage image = reader.read();
        if (image.isNull()) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand, hence
            // the break.
            state.SkipWithError(reader.errorString().toStdString().c_str());
            break;
        }
        // constBits gives the pixels without asking for write access, so Qt has no cause to copy
        // them within the timed part.
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

void RegisterOpenBenchmarks(const std::string& folder, RatioReporter& reporter) {
    for (const BenchPicture& picture : BenchPictures()) {
        // Captured by value in each lambda below: the lambdas run after this function has
        // returned, when a reference to this local would dangle.
        const std::string path = PicturePath(folder, picture);
        const std::string decode = "Open/" + picture.Name + "/Qt decode";
        const std::string scaled = "Open/" + picture.Name + "/Qt decode, scaled";
        const std::string toHex = "Open/" + picture.Name + "/open to hex";
        const std::string load = "Open/" + picture.Name + "/decoder Load";
        const std::string paint = "Open/" + picture.Name + "/clear and stretch";
        const std::string prepare = "Open/" + picture.Name + "/area averaging and dither";

        // The floor: Qt reads the file into an image, nothing more.
        benchmark::RegisterBenchmark(decode.c_str(),
                                     [path](benchmark::State& state) { TimeQtDecode(state, path, QSize()); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(MinSeconds);

        // The same decode told to scale to the preview's size: faster only where the format
        // scales while decoding, and never exact.
        benchmark::RegisterBenchmark(scaled.c_str(),
                                     [path](benchmark::State& state) {
                                         TimeQtDecode(state, path,
                                                      QSize(image::Preview::PixelWidth, image::Preview::PixelHeight));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(MinSeconds);

        // What Open does: decode, clear, stretch-draw, digitize, hex view.
        benchmark::RegisterBenchmark(toHex.c_str(),
                                     [path](benchmark::State& state) {
                                         // These four live across iterations, so making them is
                                         // not timed. The preview therefore still holds the last
                                         // picture when the next iteration opens the file again.
                                         image::QtPictureDecoder decoder;
                                         image::Preview preview;
                                         image::DisplayBuffer buffer{};
                                         std::string error;
                                         for (auto _ : state) {
                                             if (!image::OpenPictureIntoPreview(decoder, path, preview, error)) {
                                                 state.SkipWithError(error.c_str());
                                                 break;
                                             }
                                             // Runs on the preview just filled, and fills the
                                             // buffer that the hex view is built from; the order
                                             // of the three steps cannot change.
                                             image::Digitize(preview, false, buffer);
                                             benchmark::DoNotOptimize(image::BuildHexView(buffer));
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(MinSeconds);

        // The two halves of the tool's own work, to tell where the time over the decode goes.
        benchmark::RegisterBenchmark(load.c_str(),
                                     [path](benchmark::State& state) {
                                         image::QtPictureDecoder decoder;
                                         for (auto _ : state) {
                                             // A new sink for each iteration, so that no rows are
                                             // left from the decode before. Making and destroying
                                             // it counts in the time.
                                             image::testing::HeldRows held;
                                             const image::DecodeOutcome result = decoder.Decode(path, 0, held);
                                             if (!result.Ok) {
                                                 state.SkipWithError(result.Error.c_str());
                                                 break;
                                             }
                                             // Touching the first row only keeps the result in
                                             // use; it comes after the check because a failed
                                             // decode may have left no row to read.
                                             benchmark::DoNotOptimize(held.Row(0));
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(MinSeconds);

        // No MinTime from here on, unlike the four cases above: the library's own minimum, or the
        // one given on the command line, applies.
        benchmark::RegisterBenchmark(paint.c_str(), [path](benchmark::State& state) {
            image::QtPictureDecoder decoder;
            // Decoded once before the loop, so the decode costs nothing in the figures and each
            // iteration draws from the same pixels.
            const image::testing::WholeDecode result = image::testing::DecodeWhole(decoder, path);
            if (!result.Picture) {
                state.SkipWithError(result.Error.c_str());
                // The timed loop has not begun, so a return is enough to end the case.
                return;
            }
            image::Preview preview;
            for (auto _ : state) {
                // Cleared in each iteration, as part of the time, so that the stretch starts from
                // the same state every round.
                preview.Clear();
                qelt::testing::DrawStretched(preview, *result.Picture, 0, 0, image::Preview::ScaleWidth,
                                             image::Preview::ScaleHeight);
                benchmark::DoNotOptimize(preview.Pixels().data());
            }
        })->Unit(benchmark::kMillisecond);

        // The preparation options' own work, in place of the stretch: every decoded pixel
        // averaged into the dots, then Floyd-Steinberg on them.
        benchmark::RegisterBenchmark(prepare.c_str(), [path](benchmark::State& state) {
            image::QtPictureDecoder decoder;
            const image::testing::WholeDecode result = image::testing::DecodeWhole(decoder, path);
            if (!result.Picture) {
                state.SkipWithError(result.Error.c_str());
                return;
            }
            image::Preparation preparation;
            // The one option changed; the rest of the preparation keeps its defaults, so a change
            // to those defaults changes what this case measures.
            preparation.Levels.Method = image::Dither::FloydSteinberg;
            // The prepared result is a temporary, made and destroyed within the iteration, so both
            // count.
            for (auto _ : state) benchmark::DoNotOptimize(image::PreparePicture(*result.Picture, preparation, false));
        })->Unit(benchmark::kMillisecond);

        // A goal of 0 means none, so just one picture has a limit. There 0.5 asks for the open to
        // hex in under half of Qt's decode: if Qt took 400 ms, under 200 ms.
        const double goal = picture.Name == "jpeg-8000x6000" ? 0.5 : 0;
        // Both counts are 1 because an iteration handles one whole picture on either side, so the
        // times are compared undivided.
        reporter.AddFigure({scaled, decode, 1, 1, "ms"});
        reporter.AddFigure({toHex, decode, 1, 1, "ms", goal});
        reporter.AddFigure({load, decode, 1, 1, "ms"});
        // This and the next figure have no decode on the subject's side: they tell how heavy the
        // pixel work is next to a decode, not how fast a decode is.
        reporter.AddFigure({paint, decode, 1, 1, "ms"});
        reporter.AddFigure({prepare, decode, 1, 1, "ms"});
    }
}

}  // namespace qelt::bench
