// The number/text conversions shared by the slot list, the settings file and the slot field.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qelt {

// One blank before values of zero and above, a minus sign before negative ones, then the digits:
// 0 -> " 0", 19410 -> " 19410", -120 -> "-120". The full stop is the decimal point.
std::string NumberToText(double value);

// Reads the leading decimal number after removing blanks, tabs and line feeds:
// [+|-]digits[.digits][(E|e)[+|-]digits]; the rest is ignored, no number gives 0.
// Returns nullopt only for a number too large for a double.
std::optional<double> TextToNumber(std::string_view text);

}  // namespace qelt
