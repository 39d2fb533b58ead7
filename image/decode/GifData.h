// A GIF frame's LZW data held to what its pixels need: the bound, its refusal, and a walk over a
// file's frames that counts the pixels their codes make without making any.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>

namespace qelt::image {

// The bytes of LZW data that an encoder writes at most for `pixels`, counted from the first
// sub-block's length byte: a code of at most 12 bits a pixel, with a clear code every few hundred,
// and the sub-blocks' length bytes; giflib reads a block ahead.
constexpr std::uint64_t MostDataFor(std::uint64_t pixels) { return 2 * pixels + 4096; }

// The refusal of frame `frame` (counted from 0), `width` x `height`, whose data runs past
// MostDataFor the pixels it has made.
std::string LongFrameDataText(int frame, std::int64_t width, std::int64_t height);

// One frame's LZW data, a sub-block at a time: the pixels its codes make, told from the lengths of
// the dictionary's entries alone, and the data read held as giflib's reader holds it. A sub-block
// is read when a code needs its first byte, while the line holding the next pixel is made; the
// data up to its end may reach MostDataFor the pixels to that line's end. Once the frame's pixels
// are made (or its end code is read) the rest, to the empty block, may reach MostDataFor them all.
// A frame of no pixels is never decoded, so its data is not held to anything.
class LzwPixelCount {
public:
    LzwPixelCount(int minimumCodeSize, std::uint32_t width, std::uint32_t height);

    // The next sub-block's `count` bytes (its length byte not among them); no bytes is the empty
    // block that ends the data. False once the data has run past the bound, and from then on.
    bool Take(const std::uint8_t* bytes, std::size_t count);
    std::uint64_t Pixels() const { return state_.Pixels; }

private:
    // The reader's place in the codes, and giflib's counters, which set the code width.
    struct State {
        std::uint64_t Buffer = 0;  // bits read and not yet taken by a code
        int Buffered = 0;
        int Bits = 0;
        unsigned Running = 0;     // the entry after the next, counted as giflib counts it
        unsigned WidthLimit = 0;  // past it the codes grow a bit wider
        unsigned Next = 0;        // the entry the next code adds
        unsigned Last = 0;        // the length of the last code's string; 0 after a clear code
        std::uint64_t Pixels = 0;
        void Clear(unsigned firstEntry, int firstBits);
    };

    void Decode(const std::uint8_t* bytes, std::size_t count);
    std::uint64_t Bound() const;

    const unsigned clear_;
    const unsigned firstEntry_;
    const int firstBits_;
    const std::uint64_t width_;
    const std::uint64_t framePixels_;
    State state_;
    bool decoding_ = true;  // false after the last pixel, the end code, or a code size no decoder reads
    bool refused_ = false;
    std::uint64_t read_ = 0;                     // bytes of data read, length bytes too
    std::array<std::uint16_t, 4096> lengths_{};  // of each entry's string, and 1 for each literal
};

// A GIF's frames from the file's start, each frame's data through an LzwPixelCount. `frame` is
// told each image descriptor's size as it is reached. Empty when every frame's data stays within
// its bound or the file ends first (its end is not looked past), else the refusal of the first
// frame whose data runs past it.
std::string WalkGifFrames(std::istream& file,
                          const std::function<void(std::uint32_t width, std::uint32_t height)>& frame);

}  // namespace qelt::image
