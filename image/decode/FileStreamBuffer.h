// An open C file read as a std::istream, for the readers of headers that take streams.
#pragma once

#include <array>
#include <cstdio>
#include <streambuf>

namespace qelt::image {

// Reads and seeks `file` through a small buffer of its own, seeking within it without asking the
// system; the file stays open and where the last read left it.
class FileStreamBuffer final : public std::streambuf {
public:
    explicit FileStreamBuffer(std::FILE* file);

protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::FILE* file_;
    off_type start_;  // the file offset of the buffer's first byte; -1 when the file cannot tell
    std::array<char, 4096> buffer_{};
};

}  // namespace qelt::image
