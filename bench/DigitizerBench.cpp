/*
 * Times how long a preview takes to become display bytes, and those bytes to become a hex view or
 * a listing. All the benchmarks start from one shared preview, and a bare sampling loop is the
 * reference the other three are held against. Figures refer to benchmarks by name, so a name
 * changed in one place must change in the other.
 */
#include "bench/MemoryPicture.h"
#include "bench/Registry.h"
#include "testing/pictures/DrawStretched.h"

#include "image/preview/Digitizer.h"
#include "image/preview/Preview.h"

#include <benchmark/benchmark.h>

namespace qelt::bench {

namespace {

using image::Preview;

// A preview holding a picture with a dot of its own under every sample point.
const Preview& PreparedPreview() {
    // Built on the first call and kept. The benchmarks call this before their timed loops, so the
    // drawing is never part of a measurement.
    static const Preview preview = [] {
        Preview p;
        const MemoryPicture picture(Preview::PixelWidth, Preview::PixelHeight, 128064);
        p.Clear();
        qelt::testing::DrawStretched(p, picture, 0, 0, Preview::ScaleWidth, Preview::ScaleHeight);
        return p;
    }();
    return preview;
}

// The least any digitizer has to do: read the 8192 sample pixels and pack them into 1024 bytes.
void FloorLoop(const Preview& preview, image::DisplayBuffer& buffer) {
    const image::Colour* pixels = preview.Pixels().data();
    int column[protocol::DisplayWidth];
    int row[protocol::DisplayHeight];
    // The pixel nearest to each dot's point, in integers.
    for (int x = 0; x < protocol::DisplayWidth; ++x)
        column[x] = (x * Preview::PixelWidth + Preview::ScaleWidth / 2) / Preview::ScaleWidth;
    // Adding half the divisor rounds to the nearest pixel. The division comes before the last
    // multiplication, so row[y] is the offset of a whole row's first pixel, to which column[x] is
    // added.
    for (int y = 0; y < protocol::DisplayHeight; ++y)
        row[y] = (y * Preview::PixelHeight + Preview::ScaleHeight / 2) / Preview::ScaleHeight * Preview::PixelWidth;
    // Byte 0 of the buffer is left alone; the 8 * 128 packed bytes go to 1 through 1024.
    int n = 1;
    for (int page = 0; page < 8; ++page) {
        for (int x = 0; x < protocol::DisplayWidth; ++x) {
            unsigned byte = 0;
            // Each byte is a column of eight dots with the topmost in bit 0: on page 2, k = 3
            // reads dot row 19 and sets the bit of value 8 if that pixel is below the threshold.
            for (int k = 0; k < 8; ++k) byte |= unsigned(pixels[row[page * 8 + k] + column[x]] < image::Threshold) << k;
            buffer[n++] = static_cast<std::uint8_t>(byte);
        }
    }
}

}  // namespace

void RegisterDigitizerBenchmarks(RatioReporter& reporter) {
    benchmark::RegisterBenchmark("Digitizer/floor loop", [](benchmark::State& state) {
        const Preview& preview = PreparedPreview();
        image::DisplayBuffer buffer{};
        for (auto _ : state) {
            FloorLoop(preview, buffer);
            // Together these two calls make the compiler treat the buffer as read and memory as
            // changed, so it can neither drop the writes nor move the work out of the loop.
            benchmark::DoNotOptimize(buffer);
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark("Digitizer/Digitize", [](benchmark::State& state) {
        const Preview& preview = PreparedPreview();
        image::DisplayBuffer buffer{};
        for (auto _ : state) {
            image::Digitize(preview, false, buffer);
            benchmark::DoNotOptimize(buffer);
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark("Digitizer/BuildHexView", [](benchmark::State& state) {
        image::DisplayBuffer buffer{};
        // Digitized once outside the loop, so that only the building of the text is timed.
        image::Digitize(PreparedPreview(), false, buffer);
        for (auto _ : state) benchmark::DoNotOptimize(image::BuildHexView(buffer));
    })->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark("Digitizer/BuildListing", [](benchmark::State& state) {
        image::DisplayBuffer buffer{};
        image::Digitize(PreparedPreview(), false, buffer);
        for (auto _ : state) benchmark::DoNotOptimize(image::BuildListing(buffer));
    })->Unit(benchmark::kMicrosecond);

    reporter.AddFigure({"Digitizer/Digitize", "Digitizer/floor loop", 1, 1, "us", 3.0});
    reporter.AddFigure({"Digitizer/BuildHexView", "Digitizer/floor loop", 1, 1, "us"});
    reporter.AddFigure({"Digitizer/BuildListing", "Digitizer/floor loop", 1, 1, "us"});
}

}  // namespace qelt::bench
