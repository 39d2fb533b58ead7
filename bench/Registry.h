// The benchmark groups: each registers its cases and the ratios it reports.
#pragma once

#include "bench/RatioReporter.h"

#include <string>

namespace qelt::bench {

// The digitizer, hex view and listing on a prepared preview, against a loop that only reads the same points.
void RegisterDigitizerBenchmarks(RatioReporter& reporter);

// Open-to-hex of each picture in `folder`, against Qt's bare decode of the same file.
void RegisterOpenBenchmarks(const std::string& folder, RatioReporter& reporter);

// The plain JPEGs decoded with libjpeg keeping only the rows the preview reads, when it is at hand.
void RegisterExactRowBenchmarks(const std::string& folder, RatioReporter& reporter);

// An LCD click on the virtual controller, against the bare writes of its 33 reports.
void RegisterLcdClickBenchmarks(RatioReporter& reporter);

}  // namespace qelt::bench
