// Reading the process environment, where the tool's test seams and backend choice come from.
#pragma once

#include <string>
#include <string_view>

namespace qelt::support {

// The variable's value; `fallback` when it is unset or empty (an empty value chooses nothing).
std::string EnvironmentText(const char* name, std::string_view fallback = {});

// True when the variable is set to something other than the empty text.
bool EnvironmentSet(const char* name);

}  // namespace qelt::support
