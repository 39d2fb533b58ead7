// C identifiers for the arrays the C and XBM outputs define.
#pragma once

#include <string>

namespace qelt::cli {

// The picture file's stem as a C identifier: "my logo.bmp" -> my_logo, "8x8.png" -> _8x8.
std::string ArrayName(const std::string& picture);

// Whether `name` can be used as given: a C identifier that is no keyword.
bool IsArrayName(const std::string& name);

}  // namespace qelt::cli
