// qelt_wic_peak FILE [FRAME]: one picture through the WIC decoder, every row wanted and dropped,
// with the time, the picture memory charged and the process's peak memory. One file a run, since
// the peak is the process's own.
#include "image/decode/PictureMemory.h"
#include "image/decode/wic/WicPictureDecoder.h"

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Wants every row and keeps none, as a decode that reads the whole picture does; notes the
// picture memory in use while the rows come.
class EveryRow final : public qelt::image::RowSink {
public:
    void Begin(const qelt::image::RowLayout& layout) override { layout_ = layout; }
    bool Wants(int y) const override { return y >= 0 && y < layout_.Height; }
    void Take(int, const std::uint8_t*) override {
        ++rows_;
        charged_ = std::max(charged_, qelt::image::PictureMemoryInUse());
    }
    bool Complete() const override { return rows_ == layout_.Height; }
    qelt::image::RowLayout layout_;
    int rows_ = 0;
    std::uint64_t charged_ = 0;
};

double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: qelt_wic_peak FILE [FRAME]\n");
        return 2;
    }
    const int frame = argc == 3 ? std::atoi(argv[2]) : 0;
    qelt::image::WicPictureDecoder decoder;
    EveryRow sink;
    const auto start = std::chrono::steady_clock::now();
    const qelt::image::DecodeOutcome outcome = decoder.Decode(argv[1], frame, sink);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("%s\t%d x %d\t%.2f s\tcharged %.1f MB\tpeak working set %.1f MB\tpeak private %.1f MB\t%s\n",
                outcome.Ok ? "decoded" : "refused", sink.layout_.Width, sink.layout_.Height, seconds.count(),
                Megabytes(sink.charged_), Megabytes(memory.PeakWorkingSetSize), Megabytes(memory.PeakPagefileUsage),
                outcome.Error.c_str());
    return outcome.Ok ? 0 : 1;
}
