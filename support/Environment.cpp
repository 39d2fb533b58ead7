/*
 * Looks up environment variables through std::getenv, treating an unset variable and an empty one
 * alike, and returns copies of their text.
 */
#include "support/Environment.h"

#include <cstdlib>

namespace qelt::support {

std::string EnvironmentText(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? std::string(value) : std::string(fallback);
}

bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace qelt::support
