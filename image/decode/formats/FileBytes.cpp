/*
 * Reads a file of known size through a buffer that holds the bytes from start_ to start_ + have_,
 * with at_ marking the next one to hand out. Read drains the buffer and calls Fill when it is
 * empty. Seek and ReadAt use buffered bytes where they can. placed_ records whether the stream
 * already stands at the buffer's end, which spares Fill a seek.
 */
#include "image/decode/formats/FileBytes.h"

#include <algorithm>
#include <cstring>

namespace qelt::image::formats {

namespace {

bool SeekStream(std::FILE* stream, std::uint64_t offset) {
#if defined(_WIN32)
    return _fseeki64(stream, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

bool FileBytes::Seek(std::uint64_t offset) {
    if (offset > size_) return false;
    if (offset >= start_ && offset <= start_ + have_) {
        at_ = static_cast<std::size_t>(offset - start_);
        return true;
    }
    // The stream itself is not moved here; the next Fill does that.
    start_ = offset;
    have_ = at_ = 0;
    placed_ = false;
    return true;
}

bool FileBytes::Fill() {
    const std::uint64_t next = start_ + have_;
    if (next >= size_) return false;
    if (!placed_ && !SeekStream(stream_, next)) return false;
    placed_ = true;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size_ - next));
    const std::size_t got = std::fread(buffer_.data(), 1, want, stream_);
    start_ = next;
    at_ = 0;
    have_ = got;
    if (got == 0) {
        placed_ = false;
        return false;
    }
    return true;
}

// A failure can come after part of the bytes were copied and the position moved on.
bool FileBytes::Read(void* out, std::size_t count) {
    auto* to = static_cast<std::uint8_t*>(out);
    while (count > 0) {
        if (at_ == have_ && !Fill()) return false;
        const std::size_t part = std::min(count, have_ - at_);
        std::memcpy(to, buffer_.data() + at_, part);
        at_ += part;
        to += part;
        count -= part;
    }
    return true;
}

bool FileBytes::ReadAt(std::uint64_t offset, void* out, std::size_t count) {
    // Subtracting rather than adding keeps a huge count from wrapping past the test.
    if (offset > size_ || count > size_ - offset) return false;
    if (offset >= start_ && offset + count <= start_ + have_) {
        std::memcpy(out, buffer_.data() + (offset - start_), count);
        return true;
    }
    // This read moves the stream but not the buffer or at_, so sequential reading resumes where it
    // was once Fill has sought again.
    placed_ = false;
    return SeekStream(stream_, offset) && std::fread(out, 1, count, stream_) == count;
}

}  // namespace qelt::image::formats
