#include "image/decode/FileStreamBuffer.h"

#include <cstdint>

namespace qelt::image {

FileStreamBuffer::int_type FileStreamBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

FileStreamBuffer::pos_type FileStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                     std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    // The file's own position is past what the buffer still holds.
    const off_type unread = egptr() - gptr();
    const long here = std::ftell(file_);
    if (here < 0) return pos_type(off_type(-1));
    off_type target = offset;
    if (from == std::ios_base::cur) target += static_cast<off_type>(here) - unread;
    if (from == std::ios_base::end) {
        if (std::fseek(file_, 0, SEEK_END) != 0) return pos_type(off_type(-1));
        target += static_cast<off_type>(std::ftell(file_));
    }
    if (target < 0 || std::fseek(file_, static_cast<long>(target), SEEK_SET) != 0) return pos_type(off_type(-1));
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return pos_type(target);
}

FileStreamBuffer::pos_type FileStreamBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

}  // namespace qelt::image
