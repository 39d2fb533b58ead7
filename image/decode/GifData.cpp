#include "image/decode/GifData.h"

#include "image/decode/PictureLimits.h"

#include <algorithm>

namespace qelt::image {

namespace {

constexpr unsigned Entries = 4096;  // 12-bit codes
constexpr int MostBits = 12;
// A string longer than the dictionary can hold is damage; counting it no longer keeps a run of
// bad codes from claiming pixels without end.
constexpr unsigned LongestString = Entries;

// Eight bytes, the first lowest (one load on this machine).
std::uint64_t Le64(const std::uint8_t* p) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

}  // namespace

std::string LongFrameDataText(int frame, std::int64_t width, std::int64_t height) {
    return "frame " + std::to_string(frame) + "'s image data runs far longer than its " +
           PictureSizeText(width, height) +
           " need, longer than any encoder writes (runs of clear codes); it is damaged or made to stall decoders";
}

LzwPixelCount::LzwPixelCount(int minimumCodeSize, std::uint32_t width, std::uint32_t height)
    : clear_(1u << std::clamp(minimumCodeSize, 0, MostBits - 1)),
      firstEntry_(clear_ + 2),
      firstBits_(std::clamp(minimumCodeSize, 0, MostBits - 1) + 1),
      width_(width),
      framePixels_(std::uint64_t{width} * height) {
    // giflib reads no code wider than 12 bits: such a frame makes no pixel.
    decoding_ = minimumCodeSize >= 0 && minimumCodeSize < MostBits && framePixels_ > 0;
    state_.Clear(firstEntry_, firstBits_);
    // A literal's string is its one pixel.
    std::fill(lengths_.begin(), lengths_.begin() + clear_, std::uint16_t{1});
}

void LzwPixelCount::State::Clear(unsigned firstEntry, int firstBits) {
    Running = firstEntry;
    Bits = firstBits;
    WidthLimit = 1u << Bits;
    Next = firstEntry;
    Last = 0;
}

std::uint64_t LzwPixelCount::Bound() const {
    if (!decoding_) return MostDataFor(framePixels_);
    return MostDataFor(std::min((state_.Pixels / width_ + 1) * width_, framePixels_));
}

bool LzwPixelCount::Take(const std::uint8_t* bytes, std::size_t count) {
    if (refused_) return false;
    if (framePixels_ == 0) return true;
    read_ += 1 + count;
    if (read_ > Bound()) {
        refused_ = true;
        return false;
    }
    if (decoding_) Decode(bytes, count);
    return true;
}

// The codes the bytes complete, as giflib reads them: every code read moves its counter, which runs
// one ahead of the next entry, and the width grows once the counter passes 2^n. The state is a
// local copy here, so that it stays in registers.
void LzwPixelCount::Decode(const std::uint8_t* bytes, std::size_t count) {
    State s = state_;
    const unsigned clear = clear_;
    const std::uint64_t framePixels = framePixels_;
    bool decoding = true;
    for (std::size_t i = 0; decoding;) {
        if (i + 8 <= count) {
            // As many whole bytes as the buffer has room for, in one load.
            const std::uint64_t word = Le64(bytes + i);
            const int taken = (63 - s.Buffered) / 8;
            s.Buffer |= (word & (~std::uint64_t{0} >> (64 - 8 * taken))) << s.Buffered;
            s.Buffered += 8 * taken;
            i += static_cast<std::size_t>(taken);
        } else if (i < count) {
            s.Buffer |= std::uint64_t{bytes[i++]} << s.Buffered;
            s.Buffered += 8;
        } else {
            break;
        }
        while (s.Buffered >= s.Bits) {
            const auto code = static_cast<unsigned>(s.Buffer) & ((1u << s.Bits) - 1);
            s.Buffer >>= s.Bits;
            s.Buffered -= s.Bits;
            if (s.Running < Entries + 1 && ++s.Running > s.WidthLimit && s.Bits < MostBits) {
                s.WidthLimit <<= 1;
                ++s.Bits;
            }
            if (code == clear) {
                s.Clear(firstEntry_, firstBits_);
                continue;
            }
            if (code == clear + 1) {
                decoding = false;
                break;
            }
            // A code past the entries defined is taken as the next one (the last string and its
            // own first pixel), as giflib takes it.
            const unsigned length = code < s.Next ? lengths_[code] : std::min(s.Last + 1, LongestString);
            if (s.Last != 0 && s.Next < Entries)
                lengths_[s.Next++] = static_cast<std::uint16_t>(std::min(s.Last + 1, LongestString));
            s.Last = length;
            s.Pixels += length;
            if (s.Pixels >= framePixels) {
                decoding = false;
                break;
            }
        }
    }
    state_ = s;
    decoding_ = decoding;
}

namespace {

std::uint32_t Le16(const unsigned char* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }

// Skips the sub-blocks after a block's header, up to the empty one; false where the file ends first.
bool SkipSubBlocks(std::istream& file) {
    for (int length = file.get(); length > 0; length = file.get()) file.ignore(length);
    return file.good();
}

// A frame's data sub-blocks through its count; false where they run past its bound. `cut` tells
// that the file ends first.
bool DataWithinBound(std::istream& file, LzwPixelCount& count, bool& cut) {
    std::array<std::uint8_t, 255> block{};
    for (;;) {
        const int length = file.get();
        if (!file.good()) break;
        file.read(reinterpret_cast<char*>(block.data()), length);
        if (file.gcount() != length) break;
        if (!count.Take(block.data(), static_cast<std::size_t>(length))) return false;
        if (length == 0) return true;
    }
    cut = true;
    return true;
}

}  // namespace

std::string WalkGifFrames(std::istream& file, const std::function<void(std::uint32_t, std::uint32_t)>& frame) {
    unsigned char screen[13] = {};
    file.clear();
    file.seekg(0);
    file.read(reinterpret_cast<char*>(screen), sizeof screen);
    if (file.gcount() != sizeof screen) return {};
    if (screen[10] & 0x80) file.ignore(3 << ((screen[10] & 7) + 1));
    for (int index = 0;;) {
        const int block = file.get();
        if (!file.good()) return {};
        if (block == 0x21) {
            file.get();  // the label
            if (!SkipSubBlocks(file)) return {};
            continue;
        }
        if (block != 0x2C) return {};  // the trailer, or bytes that are no block
        unsigned char d[9] = {};
        file.read(reinterpret_cast<char*>(d), sizeof d);
        if (!file.good()) return {};
        const std::uint32_t width = Le16(d + 4), height = Le16(d + 6);
        frame(width, height);
        if (d[8] & 0x80) file.ignore(3 << ((d[8] & 7) + 1));
        const int codeSize = file.get();
        if (!file.good()) return {};
        LzwPixelCount count(codeSize, width, height);
        bool cut = false;
        if (!DataWithinBound(file, count, cut)) return LongFrameDataText(index, width, height);
        if (cut) return {};
        ++index;
    }
}

}  // namespace qelt::image
