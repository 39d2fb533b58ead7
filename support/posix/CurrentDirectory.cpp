/*
 * Asks std::filesystem through its error_code overloads, so a failed query gives an empty string
 * or false instead of an exception.
 */
#include "support/CurrentDirectory.h"

#include <filesystem>
#include <system_error>

namespace qelt::support {

std::string CurrentDirectoryText() {
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    return ec ? std::string() : current.string();
}

bool IsPlainFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace qelt::support
