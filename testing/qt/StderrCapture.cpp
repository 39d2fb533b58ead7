/*
 * Points descriptor 2 itself at a temporary file, so even text that bypasses the stdio stream is
 * caught. The constructor makes the swap, and Finish() undoes it before sorting the caught text
 * line by line. The destructor calls Finish() too, so the swap ends with the object at the latest.
 */
#include "testing/qt/StderrCapture.h"

#include <unistd.h>

#include <string_view>

namespace qelt::image {

namespace {
constexpr std::string_view LibpngError = "libpng error: ";
constexpr std::size_t MostKept = 64 * 1024;  // a library that prints more than this is cut short
}  // namespace

StderrCapture::StderrCapture() {
    // Text still buffered belongs to the real stderr and must leave before the descriptor changes.
    std::fflush(stderr);
    scratch_ = std::tmpfile();
    if (scratch_ == nullptr) return;
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ < 0 || ::dup2(::fileno(scratch_), STDERR_FILENO) < 0) {
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
        std::fclose(scratch_);
        scratch_ = nullptr;
    }
}

StderrCapture::~StderrCapture() { Finish(); }

std::string StderrCapture::Finish() {
    // Null after a failed setup or an earlier Finish(), so a second call returns empty.
    if (scratch_ == nullptr) return {};
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::string text(MostKept, '\0');
    // Writes through descriptor 2 moved the offset this stream shares, so reading has to start
    // over.
    std::rewind(scratch_);
    text.resize(std::fread(text.data(), 1, text.size(), scratch_));
    std::fclose(scratch_);
    scratch_ = nullptr;

    std::string error;
    std::string others;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        if (line.starts_with(LibpngError)) {
            if (error.empty()) error = line;
        } else {
            others += line;
        }
        start = end;
    }
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
    if (!others.empty()) std::fwrite(others.data(), 1, others.size(), stderr);
    return error;
}

}  // namespace qelt::image
