// Frames of dots held a bit a dot, in the display's page order, and charged to the picture memory
// budget for as long as they are held.
#pragma once

#include "image/decode/PictureMemory.h"
#include "image/prepare/Dots.h"
#include "image/preview/DisplayImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qelt::image {

class PackedFrames {
public:
    explicit PackedFrames(DotSize size = {});

    // Adds a frame of the frames' size; false (and nothing added) with `error` set when it is of
    // another size or the budget has no room for it.
    bool Add(const Dots& dots, std::string& error);
    // The same for a page image, when the frames are of the display's size.
    bool Add(const DisplayBuffer& page, std::string& error);

    DotSize Size() const { return size_; }
    std::size_t Count() const { return frames_.size(); }
    Dots DotsOf(std::size_t frame) const;
    // Blank when the frames are of another size than the display's, which it cannot show.
    DisplayBuffer PageImage(std::size_t frame) const;
    // Every frame let go, and its memory given back.
    void Clear();

private:
    bool Keep(std::vector<std::uint8_t> pages, std::string& error);

    DotSize size_;
    std::vector<std::vector<std::uint8_t>> frames_;
    std::unique_ptr<MemoryShare> held_ = std::make_unique<MemoryShare>();
};

}  // namespace qelt::image
