// A JPEG decoded with libjpeg keeping only the rows a full-size preview reads: the exact figure a
// streaming decoder could reach, measured beside the tool's decode through Qt.
#pragma once

#include "image/decode/DecodedPicture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qelt::bench {

// The rows of a picture `height` rows high that painting it over the whole preview reads, ascending.
std::vector<int> PreviewRows(int height);

class JpegRowPicture final : public image::DecodedPicture {
public:
    // Decodes `path`, skipping every row the preview does not read; null with `error` set on failure.
    static std::unique_ptr<JpegRowPicture> Load(const std::string& path, std::string& error);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // RGBA of a row the preview reads; null for the rows that were skipped.
    const std::uint8_t* Row(int y) const override;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<int> slotOfRow_;  // index into rgba_ rows, -1 for a skipped row
    std::vector<std::uint8_t> rgba_;
};

}  // namespace qelt::bench
