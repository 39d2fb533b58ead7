// What the system's codecs hold at once while they decode a picture, told from the file's headers.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace qelt::image::wic {

// A frame as its file's headers describe it, and what its codec will hold of it.
struct CodecHold {
    std::uint64_t Width = 0, Height = 0;  // the frame's claimed size; 0 when the headers do not say
    std::uint64_t Bytes = 0;              // held at once while the frame is decoded
    std::uint64_t TiffSamples = 0;        // a TIFF page's bytes of samples, which the codec inflates
    std::uint64_t TiffPieces = 0;         // a TIFF page's strips or tiles
    bool TiffTiled = false;
    int TiffPages = 0;      // a TIFF's pages, counted to one past the limit
    std::string Refusal{};  // what the file's data asks that no encoder writes (a GIF's runs of clear codes)
};

// For a walk through all the frames of a file, one after the other.
constexpr int EveryFrame = -1;

// The hold for frame `frame` of `file` (EveryFrame: the largest that any one frame asks), measured
// from WIC under Wine: PNG, JPEG and GIF are decoded whole as the file is opened (PNG in its own
// pixel format, JPEG a byte a component, GIF a byte a pixel of every frame of the file), an icon's
// image as its frame is taken (as BGRA, beside the embedded PNG's own decode), BMP as its first
// rows are copied (RLE as BGRA), TIFF a strip or a tile at a time. All zero for other formats and
// for headers that cannot be read. A GIF's frames' data is walked on the way.
CodecHold CodecHoldOf(std::istream& file, int frame);

}  // namespace qelt::image::wic
