// libpng's read structures over an open file: its errors a jump back to the caller, its memory
// from the picture budget, and the end of the file told apart from other read failures.
#pragma once

#include "image/decode/PictureMemory.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qelt::image {

// What libpng's callbacks reach: the file, the budget its allocations come from, and why it stopped.
struct PngSession {
    std::FILE* File = nullptr;
    MemoryShare Share;       // libpng's own, the most it ever held at once
    std::uint64_t Held = 0;  // bytes libpng holds now
    std::string BudgetError;
    bool OverBudget = false;
    bool EndOfFile = false;
    char Message[256] = {};  // libpng's error
};

// The user's reason for a read that libpng stopped: the budget's text, the file ending early, or
// libpng's message, as truncation or corruption.
std::string RefusalOf(const PngSession& session);

// The read and info structures over `session`, destroyed however the decode ends; null when even
// they could not be allocated.
class PngReader {
public:
    explicit PngReader(PngSession& session);
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Runs `work` with libpng's errors returning here: false when libpng stopped it. `work` must hold
// nothing that needs destroying, since an error jumps past it.
template <typename Work>
bool Guarded(png_structp png, Work& work) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    work();
    return true;
}

}  // namespace qelt::image
