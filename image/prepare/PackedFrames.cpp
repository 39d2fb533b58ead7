/*
 * Keeps frames of one size as packed pages and unpacks them on request. Both Add overloads check
 * the size and pass their bytes to Keep, which charges the budget before it stores, so a refused
 * frame leaves the list unchanged.
 */
#include "image/prepare/PackedFrames.h"

#include <algorithm>
#include <utility>

namespace qelt::image {

namespace {

std::string OtherSizeText(DotSize size, DotSize frames) {
    const auto text = [](DotSize s) { return std::to_string(s.Width) + " x " + std::to_string(s.Height); };
    return "a frame of " + text(size) + " dots among frames of " + text(frames);
}

}  // namespace

PackedFrames::PackedFrames(DotSize size) : size_(size) {}

bool PackedFrames::Add(const Dots& dots, std::string& error) {
    if (dots.Size() != size_) {
        error = OtherSizeText(dots.Size(), size_);
        return false;
    }
    std::vector<std::uint8_t> pages(PageBytes(size_));
    PackPages(dots, pages.data());
    return Keep(std::move(pages), error);
}

bool PackedFrames::Add(const DisplayBuffer& page, std::string& error) {
    if (size_ != DotSize{}) {
        error = OtherSizeText(DotSize{}, size_);
        return false;
    }
    // Without byte 0 the bytes lie as PackPages lays them, so DotsOf reads frames from either Add.
    return Keep(std::vector<std::uint8_t>(page.begin() + 1, page.begin() + 1 + ImageBytes), error);
}

bool PackedFrames::Keep(std::vector<std::uint8_t> pages, std::string& error) {
    // The bytes themselves and their place in the list.
    if (!held_->Take(pages.size() + sizeof pages, error)) return false;
    frames_.push_back(std::move(pages));
    return true;
}

// The index is not checked: `frame` must be below Count().
Dots PackedFrames::DotsOf(std::size_t frame) const { return UnpackPages(frames_[frame].data(), size_); }

DisplayBuffer PackedFrames::PageImage(std::size_t frame) const {
    DisplayBuffer buffer{};
    // Byte 0 stays zero.
    if (size_ == DotSize{}) std::copy(frames_[frame].begin(), frames_[frame].end(), buffer.begin() + 1);
    return buffer;
}

void PackedFrames::Clear() {
    // The frames' bytes are freed before their charge is given back.
    frames_.clear();
    held_->Release();
}

}  // namespace qelt::image
