// Holds back what libraries write to stderr themselves while a picture is read.
#pragma once

#include <cstdio>
#include <string>

namespace qelt::image {

// libpng prints its errors straight to stderr (Qt gives it no error handler of its own), past Qt's
// message handler. While one of these lives, stderr goes to a scratch file instead; Finish() puts
// stderr back and returns the first "libpng error:" line, passing every other line on to stderr.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // The first libpng error line ("libpng error: IDAT: CRC error"); empty when there was none.
    std::string Finish();

private:
    std::FILE* scratch_ = nullptr;
    int saved_ = -1;  // the real stderr
};

}  // namespace qelt::image
