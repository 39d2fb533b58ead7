/*
 * Keeps one block of the file in `buffer_` and remembers in `start_` where that block begins, so
 * the stream's position is `start_` plus the distance read into the block. The C file itself
 * stands just behind the block, which is where underflow goes on reading. Code that moves the FILE
 * by other means while this buffer is in use breaks that agreement.
 */
#include "image/decode/FileStreamBuffer.h"

#include <cstdint>

namespace qelt::image {

FileStreamBuffer::FileStreamBuffer(std::FILE* file) : file_(file) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    const long here = std::ftell(file_);
    start_ = here < 0 ? -1 : here;
}

FileStreamBuffer::int_type FileStreamBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The block just used up is left behind: with `start_` 0 and 4096 bytes held, the next block
    // starts at 4096. After a seek the buffer is empty and this adds 0.
    if (start_ >= 0) start_ += egptr() - eback();
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

FileStreamBuffer::pos_type FileStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                     std::ios_base::openmode which) {
    if (!(which & std::ios_base::in) || start_ < 0) return pos_type(off_type(-1));
    off_type target = offset;
    if (from == std::ios_base::cur) target += start_ + (gptr() - eback());
    if (from == std::ios_base::end) {
        if (std::fseek(file_, 0, SEEK_END) != 0) return pos_type(off_type(-1));
        const long end = std::ftell(file_);
        if (end < 0) return pos_type(off_type(-1));
        target += end;
        // The file has moved, so the old block no longer fits it. Emptying it here keeps `start_`
        // true even if the seek to the target fails later.
        setg(buffer_.data(), buffer_.data(), buffer_.data());
        start_ = end;
    }
    if (target < 0) return pos_type(off_type(-1));
    // A position within what the buffer holds is reached without asking the system: a reader
    // that hops from header to header through a file of small records costs no call a hop.
    if (target >= start_ && target <= start_ + (egptr() - eback())) {
        setg(eback(), eback() + (target - start_), egptr());
        return pos_type(target);
    }
    if (std::fseek(file_, static_cast<long>(target), SEEK_SET) != 0) return pos_type(off_type(-1));
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    start_ = target;
    return pos_type(target);
}

FileStreamBuffer::pos_type FileStreamBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

}  // namespace qelt::image
