/*
 * Holds one process-wide atomic byte count, which each share raises before its buffer is allocated
 * and lowers on release or destruction.
 */
#include "image/decode/PictureMemory.h"

#include <atomic>

namespace qelt::image {

namespace {

std::atomic<std::uint64_t> gInUse{0};

// Rounds up, so a single byte reads as 1 MB.
std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

}  // namespace

std::string OverBudgetText(std::uint64_t bytes) {
    return "the picture needs " + Megabytes(bytes) + " of memory to decode, more than the " +
           Megabytes(PictureMemoryLimit) + " a picture may use";
}

std::uint64_t PictureMemoryInUse() { return gInUse.load(); }

MemoryShare::~MemoryShare() { Release(); }

bool MemoryShare::TakeBeyond(std::uint64_t bytes, std::uint64_t beyond, std::string& error) {
    const std::uint64_t limit = PictureMemoryLimit + beyond;
    std::uint64_t used = gInUse.load();
    for (;;) {
        // The first test keeps limit - bytes from wrapping below zero; subtracting also avoids
        // overflow in used + bytes.
        if (bytes > limit || used > limit - bytes) {
            error = OverBudgetText(bytes_ + bytes);
            return false;
        }
        // A failed exchange reloads used, so the limit is tested again.
        if (gInUse.compare_exchange_weak(used, used + bytes)) break;
    }
    bytes_ += bytes;
    return true;
}

void MemoryShare::Release() {
    gInUse.fetch_sub(bytes_);
    bytes_ = 0;
}

}  // namespace qelt::image
