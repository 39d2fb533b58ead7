// qelt_jpeg_bench: the JPEG decoder's paths per picture size, into the preview as Open draws it,
// and the cost of a progressive file built from one scan repeated.
#include "image/decode/PictureMemory.h"
#include "image/decode/PictureRows.h"
#include "image/preview/Preview.h"
#include "image/preview/PreviewStretch.h"
#include "image/decode/jpeg/JpegDecoder.h"
#include "image/decode/jpeg/JpegPlan.h"
#include "tests/image/decode/jpeg/JpegWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qelt::image;
using qelt::image::testing::Bytes;
using qelt::image::testing::JpegKind;
using qelt::image::testing::JpegShape;
using qelt::image::testing::WriteJpeg;

// The bytes in an unnamed temporary file, as the dispatcher hands a file to the decoder.
class TemporaryFile {
public:
    // Writing leaves the position at the end of the file, and the benchmark loops hand the same
    // stream to one decode after another. A decoder therefore has to seek to the start itself.
    explicit TemporaryFile(const Bytes& bytes) : file_(std::tmpfile()), size_(bytes.size()) {
        if (file_ != nullptr) std::fwrite(bytes.data(), 1, bytes.size(), file_);
    }
    ~TemporaryFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    // A copy would close the same stream a second time.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // The stream is lent, not handed over: it is valid while this object lives, and the destructor
    // closes it.
    PictureFile File() const { return {file_, size_}; }

private:
    std::FILE* file_;
    std::uint64_t size_;
};

// Wants every row and keeps none: what a consumer of the whole picture makes the decoder do.
class EveryRow final : public RowSink {
public:
    void Begin(const RowLayout& layout) override { height_ = layout.Height; }
    bool Wants(int y) const override { return y >= 0 && y < height_; }
    // Reading one byte through DoNotOptimize keeps the compiler from treating the row as unused.
    void Take(int, const std::uint8_t* rgba) override { benchmark::DoNotOptimize(rgba[0]); }
    bool Complete() const override { return true; }

private:
    int height_ = 0;
};

// Planned goes through JpegDecoder, which is given no plan. The other two call DecodeJpegAs with
// the default plan and differ in the sink: one takes the rows the preview wants, the other every
// row.
enum class Path { Planned, FullPassingOver, FullEveryRow };

void Decode(benchmark::State& state, const Bytes& bytes, Orientation turn, Path path) {
    // Written once, outside the loop, so the time of writing the file is not part of the figure.
    const TemporaryFile file(bytes);
    JpegPlan plan;  // a full decode
    for (auto _ : state) {
        DecodeOutcome outcome;
        if (path == Path::FullEveryRow) {
            EveryRow sink;
            outcome = DecodeJpegAs(file.File(), turn, plan, sink);
        } else {
            // A new preview and sink for each round, so that no round starts from rows an earlier
            // one left. Their construction is part of the time measured.
            Preview preview;
            PreviewStretch sink(preview, 0, 0, Preview::ScaleWidth, Preview::ScaleHeight);
            if (path == Path::Planned) {
                JpegDecoder decoder;
                outcome = decoder.Decode(file.File(), 0, turn, sink);
            } else {
                outcome = DecodeJpegAs(file.File(), turn, plan, sink);
            }
        }
        if (!outcome.Ok) {
            // SkipWithError records the failure but does not leave the loop, so the return is
            // needed.
            state.SkipWithError(outcome.Error.c_str());
            return;
        }
    }
    // The size of the file in millions of bytes, a plain figure and not a rate.
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// The reference: the decode through Qt that the tool made until now, reduced as the shown size
// allows, with Qt's low quality where the divisor does not divide the size.
void QtDecode(benchmark::State& state, const Bytes& bytes, Orientation turn) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    for (auto _ : state) {
        // A new buffer and reader each round start again at the first byte; the bytes themselves
        // were copied into `data` once, before timing.
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        // 0 lifts Qt's limit on the memory of one image, so that a large picture is not refused
        // for its size.
        reader.setAllocationLimit(0);
        // This reads the header, not the pixels. The plan needs the stored size, and the scaled
        // size and quality must be set before read() to have an effect.
        const QSize stored = reader.size();
        const JpegPlan plan = PlanJpegDecode(stored.width(), stored.height(), turn);
        if (plan.Divisor > 1)
            reader.setScaledSize(QSize(stored.width() / plan.Divisor, stored.height() / plan.Divisor));
        if (plan.FastIdct) reader.setQuality(0);
        // Converting a null image gives a null image, so the check below also catches a failed
        // read. The conversion is timed with the decode.
        const QImage image = reader.read().convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull()) {
            state.SkipWithError("Qt cannot decode the picture");
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A progressive file whose last scan is repeated until the file holds `scans` scans.
Bytes RepeatedScans(const JpegShape& shape, int scans) {
    Bytes bytes = WriteJpeg(shape);
    std::size_t last = 0;
    // Finds the last start-of-scan marker. Inside a scan's coded data an FF byte is followed by 00
    // or a restart marker, so FF DA cannot turn up there by chance. The search begins past the two
    // bytes of the start-of-image marker.
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) last = i;
    // Relies on WriteJpeg ending the file with the two-byte end-of-image marker. It is cut off
    // before the copies are added and put back after them.
    const std::size_t eoi = bytes.size() - 2;
    // A separate copy, because growing `bytes` would invalidate iterators into it.
    const Bytes scan(bytes.begin() + static_cast<std::ptrdiff_t>(last),
                     bytes.begin() + static_cast<std::ptrdiff_t>(eoi));
    bytes.resize(eoi);
    // Counting from 4 takes the written file to hold four scans already: for `scans` = 1000 it
    // adds 996 copies, and for 4 or fewer none. If WriteJpeg's number of progressive scans
    // changes, this start has to follow.
    for (int i = 4; i < scans; ++i) bytes.insert(bytes.end(), scan.begin(), scan.end());
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}

struct Size {
    const char* Name;
    int Width, Height;
    // The orientation is not written into the file; it is passed to the decode beside it.
    Orientation Turn;
};

}  // namespace

// Registers the benchmarks and then runs them. The pictures are encoded during registration,
// before the arguments are read, so a filter on the command line shortens the runs but not this
// preparation.
int main(int argc, char** argv) {
    const Size sizes[] = {
        {"1000x600", 1000, 600, {}},
        {"1400x700", 1400, 700, {}},
        {"1351x669", 1351, 669, {}},
        {"2800x1400", 2800, 1400, {}},
        {"4000x3000", 4000, 3000, {}},
        {"6000x4000", 6000, 4000, {}},
        {"6000x4000-turned", 6000, 4000, Orientation::FromExif(6)},
    };
    std::vector<std::shared_ptr<Bytes>> files;
    for (const Size& size : sizes) {
        // Shared, because the lambdas run after this loop has ended and each holds its own
        // reference to the bytes.
        const auto bytes = std::make_shared<Bytes>(WriteJpeg({size.Width, size.Height, JpegKind::Colour, 2, 2}));
        const auto progressive =
            std::make_shared<Bytes>(WriteJpeg({size.Width, size.Height, JpegKind::Colour, 2, 2, true}));
        const int d = PlanJpegDecode(size.Width, size.Height, size.Turn).Divisor;
        const std::string base = std::string("Jpeg/") + size.Name;
        for (const auto& [kind, file] : {std::pair{"", bytes}, std::pair{"progressive ", progressive}}) {
            benchmark::RegisterBenchmark((base + "/" + kind + "Qt decode as until now").c_str(),
                                         [file, size](benchmark::State& state) { QtDecode(state, *file, size.Turn); })
                ->Unit(benchmark::kMillisecond);
            const std::string planned = base + "/" + kind + "planned (1/" + std::to_string(d) + ")";
            benchmark::RegisterBenchmark(planned.c_str(), [file, size](benchmark::State& state) {
                Decode(state, *file, size.Turn, Path::Planned);
            })->Unit(benchmark::kMillisecond);
            // With a divisor of 1 the planned decode is not reduced either, so the comparison with
            // a full decode into the preview is left out.
            if (d > 1) {
                benchmark::RegisterBenchmark(
                    (base + "/" + kind + "full, unwanted rows passed over").c_str(),
                    [file, size](benchmark::State& state) { Decode(state, *file, size.Turn, Path::FullPassingOver); })
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark((base + "/" + kind + "full, every row").c_str(), [file, size](
                                                                                              benchmark::State& state) {
                Decode(state, *file, size.Turn, Path::FullEveryRow);
            })->Unit(benchmark::kMillisecond);
        }
    }
    // Each repeat of a scan is a pass over every block of its component.
    for (const auto& [scans, flat] : {std::pair{MaxJpegScans, false}, std::pair{1000, false},
                                      std::pair{MaxJpegScans, true}, std::pair{1000, true}}) {
        const auto file =
            std::make_shared<Bytes>(RepeatedScans({6000, 4000, JpegKind::Colour, 2, 2, true, 0, true, flat}, scans));
        const std::string name = std::string("Jpeg/6000x4000 progressive") + (flat ? " flat" : "") +
                                 ", last scan repeated/" + std::to_string(scans) + " scans";
        benchmark::RegisterBenchmark(name.c_str(), [file](benchmark::State& state) {
            const TemporaryFile temporary(*file);
            for (auto _ : state) {
                Preview preview;
                PreviewStretch sink(preview, 0, 0, Preview::ScaleWidth, Preview::ScaleHeight);
                JpegDecoder decoder;
                const DecodeOutcome outcome = decoder.Decode(temporary.File(), 0, {}, sink);
                // A refusal is a result here, not an error: the loop goes on, and the time shown
                // is then what it takes to refuse the file.
                state.counters["refused"] = outcome.Ok ? 0 : 1;
            }
            state.counters["MB"] = static_cast<double>(file->size()) / 1e6;
        })->Unit(benchmark::kMillisecond);
    }
    // Takes the library's own flags, such as the filter, out of the arguments, so it has to come
    // before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
