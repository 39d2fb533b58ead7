/*
 * Connects libpng to a PngSession through callbacks for errors, reading and memory. Each callback
 * finds the session through a pointer libpng carries and records there why it stopped. A failure
 * then jumps back to Guarded, and RefusalOf turns the recorded state into the text for the user.
 */
#include "image/decode/png/PngReader.h"

#include "image/decode/PictureLimits.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qelt::image {

namespace {

PngSession& SessionOf(png_structp png) { return *static_cast<PngSession*>(png_get_error_ptr(png)); }

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    PngSession& s = SessionOf(png);
    std::snprintf(s.Message, sizeof s.Message, "%s", message != nullptr ? message : "libpng error");
    // libpng does not allow an error handler to return. The message is copied first because its
    // buffer may belong to a stack frame the jump discards.
    png_longjmp(png, 1);
}

// What libpng only warns about it decodes through; so does the decoder, quietly.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, std::size_t length) {
    PngSession& s = *static_cast<PngSession*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, s.File) == length) return;
    // Set before png_error, which does not come back; afterwards this flag is what tells a short
    // file from a failed read.
    s.EndOfFile = std::feof(s.File) != 0;
    png_error(png, s.EndOfFile ? "the data ends early" : "the file cannot be read");
}

// libpng's allocations (row buffers, the inflate window, chunks) come from the picture budget;
// each block keeps its size before it so that a free can be counted.
constexpr std::size_t BlockHeader = alignof(std::max_align_t);

png_voidp OnAllocate(png_structp png, png_alloc_size_t bytes) {
    PngSession& s = *static_cast<PngSession*>(png_get_mem_ptr(png));
    // A huge size is turned away before it enters the sum below.
    if (bytes > PictureMemoryLimit) {
        s.OverBudget = true;
        s.BudgetError = OverBudgetText(bytes);
        return nullptr;
    }
    const std::uint64_t needed = s.Held + bytes + BlockHeader;
    // Frees lower Held but not the share, so only a new peak takes more: after a peak of 1000
    // bytes, a total of 900 takes nothing and one of 1200 takes 200.
    if (needed > s.Share.Bytes() && !s.Share.Take(needed - s.Share.Bytes(), s.BudgetError)) {
        s.OverBudget = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(bytes + BlockHeader));
    if (block == nullptr) {
        s.OverBudget = true;  // the system's memory, not the budget, ran out: said as plainly
        s.BudgetError = "not enough memory to decode the picture";
        return nullptr;
    }
    std::memcpy(block, &bytes, sizeof bytes);
    s.Held = needed;
    // The header is as long as the strictest alignment, so the pointer handed out stays aligned
    // like malloc's own.
    return block + BlockHeader;
}

void OnFree(png_structp png, png_voidp pointer) {
    if (pointer == nullptr) return;
    PngSession& s = *static_cast<PngSession*>(png_get_mem_ptr(png));
    unsigned char* block = static_cast<unsigned char*>(pointer) - BlockHeader;
    png_alloc_size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    s.Held -= bytes + BlockHeader;
    std::free(block);
}

}  // namespace

std::string RefusalOf(const PngSession& s) {
    // Asked first, because libpng follows a refused allocation with an out-of-memory error of its
    // own, which would hide the budget's reason.
    if (s.OverBudget) return s.BudgetError;
    if (s.EndOfFile) return TruncatedText("the file ends before its image data does");
    return TruncatedText(s.Message);
}

PngReader::PngReader(PngSession& session) {
    png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &session, OnError, OnWarning, &session, OnAllocate, OnFree);
    if (png_ == nullptr) return;
    info_ = png_create_info_struct(png_);
    png_set_read_fn(png_, &session, OnRead);
}

// Also runs after a failed construction, with null pointers. The blocks are freed through OnFree,
// which still writes to the session.
PngReader::~PngReader() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }

}  // namespace qelt::image
