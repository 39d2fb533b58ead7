// The scans of a JPEG file counted from its markers alone, before anything is decoded.
#pragma once

#include <cstdio>

namespace qelt::image {

// Start-of-scan markers in `file`, read from its start; counting stops once it passes `enough`.
// Walks the segments by their lengths and the entropy-coded data by its markers, so a thumbnail
// inside an APP segment is not counted. The file's position is left where it was.
int CountJpegScans(std::FILE* file, int enough);

}  // namespace qelt::image
