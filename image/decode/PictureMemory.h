// The one budget for the memory that decoding pictures may take in this process.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace qelt::image {

// Rows, coefficient buffers, frames: whatever grows with a picture, all decodes together.
constexpr std::uint64_t PictureMemoryLimit = std::uint64_t{256} << 20;

// A buffer whose size the file itself vouches for may pass the limit by as much: up to 256 bytes
// for each byte of the file, which the data of any real picture reaches (4 bits an 8 x 8 block of
// JPEG coefficients, a bit in 16 pixels of a lossless WebP) and a small file claiming a huge
// picture does not.
constexpr std::uint64_t VouchedBytesPerFileByte = 256;

// The part of a buffer of `bytes` that a file of `fileBytes` vouches for.
constexpr std::uint64_t VouchedBytes(std::uint64_t bytes, std::uint64_t fileBytes) {
    return std::min(bytes, VouchedBytesPerFileByte * fileBytes);
}

// The refusal for a picture that would need `bytes` beyond what the budget has left.
std::string OverBudgetText(std::uint64_t bytes);

// Bytes the budget has given out now.
std::uint64_t PictureMemoryInUse();

// A share of the budget, given back when it goes.
class MemoryShare {
public:
    MemoryShare() = default;
    ~MemoryShare();
    MemoryShare(const MemoryShare&) = delete;
    MemoryShare& operator=(const MemoryShare&) = delete;

    // Grows the share by `bytes`; false (and nothing taken) with `error` set when that would pass
    // the limit. Take it before the allocation it stands for.
    bool Take(std::uint64_t bytes, std::string& error) { return TakeBeyond(bytes, 0, error); }
    // The same with all the budget's shares together allowed `beyond` bytes past the limit, for a
    // buffer whose size the file itself vouches for.
    bool TakeBeyond(std::uint64_t bytes, std::uint64_t beyond, std::string& error);
    // Gives the whole share back.
    void Release();
    std::uint64_t Bytes() const { return bytes_; }

private:
    std::uint64_t bytes_ = 0;
};

}  // namespace qelt::image
