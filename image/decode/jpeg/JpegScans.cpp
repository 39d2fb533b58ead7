#include "image/decode/jpeg/JpegScans.h"

#include <array>
#include <cstddef>

namespace qelt::image {

namespace {

// The file a byte at a time, through a block of its own.
class Bytes {
public:
    explicit Bytes(std::FILE* file) : file_(file) {}
    int Next() {
        if (at_ == end_) {
            end_ = std::fread(block_.data(), 1, block_.size(), file_);
            at_ = 0;
            if (end_ == 0) return -1;
        }
        return block_[at_++];
    }
    bool Skip(long count) {
        for (; count > 0; --count)
            if (Next() < 0) return false;
        return true;
    }

private:
    std::FILE* file_;
    std::array<unsigned char, 1 << 16> block_{};
    std::size_t at_ = 0, end_ = 0;
};

// The marker after the 0xFF already read, past any fill bytes; -1 at the end of the file.
int MarkerAfterFill(Bytes& in) {
    int m = in.Next();
    while (m == 0xFF) m = in.Next();
    return m;
}

int Count(Bytes& in, int enough) {
    if (in.Next() != 0xFF || in.Next() != 0xD8) return 0;
    int scans = 0;
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            if (in.Next() != 0xFF) return scans;  // not a marker where one must be: libjpeg says why
            marker = MarkerAfterFill(in);
        }
        if (marker < 0 || marker == 0xD9) return scans;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            marker = -1;
            continue;
        }
        const int high = in.Next(), low = in.Next();
        if (high < 0 || low < 0 || !in.Skip(((high << 8) | low) - 2)) return scans;
        if (marker != 0xDA) {
            marker = -1;
            continue;
        }
        if (++scans > enough) return scans;
        // Entropy-coded data: a 0xFF is a marker unless a 0 (a stuffed byte) or a restart follows.
        for (marker = -1; marker < 0;) {
            const int b = in.Next();
            if (b < 0) return scans;
            if (b != 0xFF) continue;
            const int next = MarkerAfterFill(in);
            if (next < 0) return scans;
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) marker = next;
        }
    }
}

}  // namespace

int CountJpegScans(std::FILE* file, int enough) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_SET) != 0) return 0;
    Bytes in(file);
    const int scans = Count(in, enough);
    std::fseek(file, here, SEEK_SET);
    return scans;
}

}  // namespace qelt::image
