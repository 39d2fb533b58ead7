// qelt_gif_rows PICTURE.gif [FRAME [ROWS]]: one frame through the GIF decoder into a sink that wants
// ROWS rows spread over the picture (167, as the preview reads them; 0 for every row, as the command
// line's preparation reads them); prints the time, the most picture memory taken and the process's
// peak resident set, for the hostile-file and large-picture figures, and beside the decode's time
// that of the walk over the file's LZW data that holds the Windows build's GIFs to the same bound.
#include "image/decode/GifData.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/gif/GifDecoder.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qelt::image;

class SpreadRows final : public RowSink {
public:
    explicit SpreadRows(int rows) : rows_(rows) {}
    void Begin(const RowLayout& layout) override {
        wanted_.assign(static_cast<std::size_t>(layout.Height), rows_ == 0);
        for (int i = 0; i < rows_; ++i)
            wanted_[static_cast<std::size_t>(std::int64_t{i} * layout.Height / rows_)] = true;
        taken_ = 0;
    }
    bool Wants(int y) const override { return wanted_[static_cast<std::size_t>(y)]; }
    void Take(int, const std::uint8_t* rgba) override {
        peak_ = std::max(peak_, PictureMemoryInUse());
        sum_ += rgba[0];
        ++taken_;
    }
    bool Complete() const override {
        return taken_ == static_cast<int>(std::count(wanted_.begin(), wanted_.end(), true));
    }
    std::uint64_t Peak() const { return peak_; }

private:
    int rows_;
    std::vector<bool> wanted_;
    int taken_ = 0;
    unsigned sum_ = 0;
    std::uint64_t peak_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: qelt_gif_rows PICTURE.gif [FRAME [ROWS]]\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fseek(file, 0, SEEK_END);
    const auto size = static_cast<std::uint64_t>(std::ftell(file));
    std::rewind(file);
    const int frame = argc >= 3 ? std::atoi(argv[2]) : 0;
    const int rows = argc == 4 ? std::max(0, std::atoi(argv[3])) : 167;

    GifDecoder decoder;
    SpreadRows sink(rows);
    const auto start = std::chrono::steady_clock::now();
    const DecodeOutcome outcome = decoder.Decode({file, size}, frame, {}, sink);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(file);

    std::ifstream stream(argv[1], std::ios::binary);
    const auto walkStart = std::chrono::steady_clock::now();
    const std::string walked = WalkGifFrames(stream, [](std::uint32_t, std::uint32_t) {});
    const double walkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - walkStart).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%s frame %d: %s, %d frames, %.3f s, picture memory %.2f MB, peak resident %.1f MB; data walk %.3f s, %s\n",
        argv[1], frame, outcome.Ok ? "decoded" : outcome.Error.c_str(), outcome.Frames, seconds,
        double(sink.Peak()) / (1 << 20), double(usage.ru_maxrss) / 1024, walkSeconds,
        walked.empty() ? "passed" : walked.c_str());
    return outcome.Ok ? 0 : 1;
}
