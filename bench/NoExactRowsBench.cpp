#include "bench/Registry.h"

namespace qelt::bench {

// Built without libjpeg's headers: the row-skipping decode is not measured.
void RegisterExactRowBenchmarks(const std::string&, RatioReporter&) {}

}  // namespace qelt::bench
