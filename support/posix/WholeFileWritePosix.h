// The POSIX whole-file write with its choice of temporary file open to the tests.
#pragma once

#include "support/WholeFileWrite.h"

namespace qelt::support::posix {

enum class Temporary {
    Unnamed,  // O_TMPFILE: the file gets a name only once it is complete (Linux), else as Named
    Named,    // a hidden name made with an exclusive create, for file systems without unnamed files
};

WriteResult WriteWholeFile(const std::string& path, std::string_view bytes, Temporary temporary);

}  // namespace qelt::support::posix
