// The POSIX whole-file write with its choice of temporary file and its flush to the disk open to the tests.
#pragma once

#include "support/WholeFileWrite.h"

#include <functional>

namespace qelt::support::posix {

enum class Temporary {
    Unnamed,  // O_TMPFILE: the file gets a name only once it is complete (Linux), else as Named
    Named,    // a hidden name made with an exclusive create, for file systems without unnamed files
};

// Brings what an open descriptor holds to the disk: the new file's bytes before it takes the name
// (a failure there fails the write and keeps the old file), then the folder's names after the rename.
// Returns 0 or the system's error number.
using Flush = std::function<int(int descriptor)>;
int FlushToDisk(int descriptor);  // fsync

WriteResult WriteWholeFile(const std::string& path, std::string_view bytes, Temporary temporary,
                           const Flush& flush = FlushToDisk, FolderRefusal refused = FolderRefusal::Fail);

}  // namespace qelt::support::posix
