// A GIF file opened with giflib's reader over an open FILE*, and giflib's error texts.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace qelt::image::gif {

// The file as giflib reads it; the screen descriptor's bytes are kept, since giflib does not say
// how large the global table is declared when there is none.
struct Source {
    std::FILE* Stream = nullptr;
    std::uint64_t Offset = 0;
    std::array<std::uint8_t, 13> Head{};  // signature and logical screen descriptor
    // Reads stop at this offset, and Stopped tells that they did: how far LZW data may run for the
    // pixels it has made (clear codes make none, and cost giflib microseconds a byte).
    std::uint64_t Limit = UINT64_MAX;
    bool Stopped = false;
};

struct GifCloser {
    void operator()(GifFileType* gif) const;
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// giflib reading `source` from where its stream stands (the file's start); null with `error` set
// (giflib's code) when the header or the screen descriptor cannot be read.
GifHandle OpenGif(Source& source, int& error);

// giflib's text for an error code.
std::string LibraryText(int error);

// What giflib says against a GIF that starts with `head`: its screen descriptor, its colour table
// and the record after them read from these bytes alone; empty when they pass or run out first.
std::string HeadProblem(const std::uint8_t* head, std::size_t length);

}  // namespace qelt::image::gif
