// A picture file read through a modest buffer, with seeks: what the hand-written readers read with.
#pragma once

#include "image/decode/FormatDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qelt::image::formats {

class FileBytes {
public:
    explicit FileBytes(const PictureFile& file) : stream_(file.Stream), size_(file.Size) {}
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::uint64_t Size() const { return size_; }
    std::uint64_t Position() const { return start_ + at_; }
    std::uint64_t Left() const { return Position() < size_ ? size_ - Position() : 0; }
    // False past the end of the file.
    bool Seek(std::uint64_t offset);
    bool Skip(std::uint64_t count) { return count <= Left() && Seek(Position() + count); }
    // Exactly `count` bytes, or false (the file ends first or cannot be read).
    bool Read(void* out, std::size_t count);
    // Exactly `count` bytes at `offset`, leaving the buffer as it was: for small reads far apart.
    bool ReadAt(std::uint64_t offset, void* out, std::size_t count);
    // The next byte, or -1 at the end.
    int Next() {
        if (at_ == have_ && !Fill()) return -1;
        return buffer_[at_++];
    }

private:
    bool Fill();

    std::FILE* stream_;
    std::uint64_t size_;
    std::uint64_t start_ = 0;  // the file offset of buffer_[0]
    std::size_t have_ = 0;
    std::size_t at_ = 0;
    bool placed_ = false;  // whether the stream stands at start_ + have_
    std::array<std::uint8_t, 8192> buffer_{};
};

}  // namespace qelt::image::formats
