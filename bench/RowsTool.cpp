/*
 * Runs one decoder over one file and reports its time and memory, or passes a folder to the
 * caller's generator of sample files. RunRowsTool shows the first bytes of the file to the
 * decoders in turn, then gives the chosen one the open file and a MeasuringSink. The sink keeps
 * the layout, sums the bytes of the rows it is handed and notes the highest memory in use; its
 * results are read once Decode has returned. The exit code is 0 on success, 2 for wrong arguments
 * and 1 when the file cannot be opened, claimed or decoded.
 */
#include "bench/RowsTool.h"

#include "image/decode/PictureMemory.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qelt::bench {

namespace {

// Wants every `every`-th row, reads each byte of it, and notes the budget in use as rows arrive.
class MeasuringSink final : public image::RowSink {
public:
    // `every` must be at least 1, since Wants divides by it.
    explicit MeasuringSink(int every) : every_(every) {}
    void Begin(const image::RowLayout& layout) override { layout_ = layout; }
    // With 3, rows 0, 3, 6 and so on are wanted; row 0 always is.
    bool Wants(int y) const override { return y % every_ == 0; }
    // Relies on the width from Begin: a row is Width x 4 bytes.
    void Take(int, const std::uint8_t* rgba) override {
        for (int x = 0; x < layout_.Width * 4; ++x) sum_ += rgba[x];
        peak_ = std::max(peak_, image::PictureMemoryInUse());
    }
    bool Complete() const override { return true; }
    std::uint64_t Peak() const { return peak_; }
    const image::RowLayout& Layout() const { return layout_; }
    std::uint64_t Sum() const { return sum_; }

private:
    int every_;
    image::RowLayout layout_;
    std::uint64_t sum_ = 0;
    std::uint64_t peak_ = 0;
};

}  // namespace

int RunRowsTool(const char* tool, int argc, char** argv, void (*make)(const std::string& dir),
                const std::vector<image::FormatDecoder*>& decoders) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--make") {
        make(args[1]);
        return 0;
    }
    int every = 1;
    if (args.size() == 3 && args[0] == "--every") {
        // atoi gives 0 for text that is no number; raised to 1, it means every row and keeps the
        // sink from dividing by zero.
        every = std::max(1, std::atoi(args[1].c_str()));
        // Drops the option and its number, so that both forms leave just the file name for the
        // check below.
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: %s [--every N] FILE | %s --make DIR\n", tool, tool);
        return 2;
    }
    std::FILE* file = std::fopen(args[0].c_str(), "rb");
    if (file == nullptr) {
        std::perror(args[0].c_str());
        return 1;
    }
    std::uint8_t head[image::HeadBytes] = {};
    // A file shorter than the buffer is no error: the decoders are told how many bytes were read.
    const std::size_t length = std::fread(head, 1, sizeof head, file);
    std::fseek(file, 0, SEEK_END);
    const auto size = static_cast<std::uint64_t>(std::ftell(file));
    // Back to the first byte, since finding the size left the position at the end.
    std::rewind(file);
    image::FormatDecoder* decoder = nullptr;
    // The first claim wins, so the order of the list matters; once one is found, the rest are not
    // asked.
    for (image::FormatDecoder* d : decoders)
        if (decoder == nullptr && d->Claims(head, length)) decoder = d;
    if (decoder == nullptr) {
        std::fprintf(stderr, "%s: not a file %s reads\n", args[0].c_str(), tool);
        std::fclose(file);
        return 1;
    }
    MeasuringSink sink(every);
    // Started after the file is opened and claimed, so only Decode is timed.
    const auto start = std::chrono::steady_clock::now();
    const image::DecodeOutcome outcome = decoder->Decode({file, size}, 0, {}, sink);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(file);
    rusage usage{};
    // Linux gives ru_maxrss in KB, hence the division by 1024 below. It covers the whole process
    // since its start, not the decode alone.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s (%s): %d x %d, %s, %.3f s, picture memory %.2f MB, peak resident %.1f MB%s\n", args[0].c_str(),
                decoder->Name(), sink.Layout().Width, sink.Layout().Height,
                outcome.Ok ? "decoded" : outcome.Error.c_str(), seconds, static_cast<double>(sink.Peak()) / (1 << 20),
                static_cast<double>(usage.ru_maxrss) / 1024,
                sink.Sum() == 1 ? " " : "");  // the sum keeps the reads from being optimised away
    return outcome.Ok ? 0 : 1;
}

}  // namespace qelt::bench
