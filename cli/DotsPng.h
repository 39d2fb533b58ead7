// The display's dots as a PNG file, as the glass shows them.
#pragma once

#include "image/prepare/Dots.h"

#include <string>

namespace qelt::cli {

// Each dot `zoom` x `zoom` pixels; empty with `error` set when no PNG can be made.
std::string DotsPng(const image::Dots& dots, int zoom, std::string& error);

}  // namespace qelt::cli
