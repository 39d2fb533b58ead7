// The one main of the tools that time a format decoder on one file: qelt_png_rows and the like.
#pragma once

#include "image/decode/FormatDecoder.h"

#include <string>
#include <vector>

namespace qelt::bench {

// `tool [--every N] FILE` decodes FILE with the first of `decoders` that claims it, every N-th row
// wanted, and prints its size, outcome, time, the most picture memory in use and the peak resident
// set; `tool --make DIR` calls `make` to write the files it is measured on. Returns the exit code.
int RunRowsTool(const char* tool, int argc, char** argv, void (*make)(const std::string& dir),
                const std::vector<image::FormatDecoder*>& decoders);

}  // namespace qelt::bench
