/*
 * Forwards WriteFile to the wrapped platform and adds the elapsed seconds to a running total.
 */
#include "bench/TimedPlatform.h"

#include <chrono>

namespace qelt::bench {

std::int32_t TimedPlatform::WriteFile(platform::Handle file, const std::uint8_t* buffer, std::uint32_t length,
                                      std::uint32_t* bytesWritten, platform::Overlapped* overlapped) {
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t result = inner_->WriteFile(file, buffer, length, bytesWritten, overlapped);
    // Added whatever the result, so the time of failed writes counts too.
    writeSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

}  // namespace qelt::bench
