/*
 * Resolves the program's own path, growing the buffer until it fits, and keeps the text through
 * the last slash.
 */
#include "support/posix/ProgramFolder.h"

#include <unistd.h>

#include <vector>

namespace qelt::support::posix {

std::string ProgramFolder() {
    std::vector<char> path(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) return {};
        // readlink truncates silently, so a completely filled buffer counts as too small.
        if (static_cast<std::size_t>(length) < path.size()) {
            const std::string self(path.data(), static_cast<std::size_t>(length));
            return self.substr(0, self.rfind('/') + 1);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace qelt::support::posix
