// The pictures the benchmarks open: made on the spot, with content that keeps the encoders busy.
#pragma once

#include <string>
#include <vector>

namespace qelt::bench {

struct BenchPicture {
    std::string Name;  // short name for the tables, e.g. "jpeg-8000x6000"
    std::string File;  // file name inside the folder
    int Width = 0;
    int Height = 0;
    const char* Format = "";  // Qt writer format
    int ExifOrientation = 0;  // 0: no EXIF block; 6: a portrait camera picture, stored turned
};

// The sizes users open: a display-sized bitmap, a screenshot, two camera pictures, and the larger
// one again as a phone stores a portrait shot (the same pixels, with an orientation tag).
const std::vector<BenchPicture>& BenchPictures();

// Writes every picture into `folder` (which must exist), the same bytes on every run.
// Returns false and sets `error` when a picture cannot be written. Needs a Qt GUI application object.
bool WriteBenchPictures(const std::string& folder, std::string& error);

// The full path of `picture` inside `folder`.
std::string PicturePath(const std::string& folder, const BenchPicture& picture);

}  // namespace qelt::bench
