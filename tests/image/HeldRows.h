// Sinks that keep every row a decoder hands over, for tests that look at the pixels themselves.
#pragma once

#include "image/decode/DecodedPicture.h"
#include "image/decode/PictureRows.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qelt::image::testing {

// Wants every row; afterwards the delivered picture (as stored, before the orientation it was told).
// Given a least size, asks the decoder for that instead of what the preview needs.
class HeldRows final : public RowSink, public DecodedPicture {
public:
    HeldRows() = default;
    explicit HeldRows(PixelSize least) : least_(least) {}
    PixelSize LeastSize(const RowLayout& full) const override { return least_ ? *least_ : RowSink::LeastSize(full); }
    void Begin(const RowLayout& layout) override {
        ++begins_;
        layout_ = layout;
        bytes_.assign(static_cast<std::size_t>(layout.Width) * layout.Height * 4, 0);
        taken_.assign(static_cast<std::size_t>(layout.Height), 0);
    }
    bool Wants(int y) const override { return y >= 0 && y < layout_.Height; }
    void Take(int y, const std::uint8_t* rgba) override {
        if (!Wants(y)) {
            ++strayRows_;
            return;
        }
        if (taken_[static_cast<std::size_t>(y)]++ != 0) ++repeatedRows_;
        std::memcpy(&bytes_[static_cast<std::size_t>(y) * layout_.Width * 4], rgba,
                    static_cast<std::size_t>(layout_.Width) * 4);
    }
    bool Complete() const override {
        if (begins_ != 1 || strayRows_ != 0 || repeatedRows_ != 0) return false;
        for (const int t : taken_)
            if (t == 0) return false;
        return true;
    }

    const RowLayout& Layout() const { return layout_; }
    int Begins() const { return begins_; }
    int Width() const override { return layout_.Width; }
    int Height() const override { return layout_.Height; }
    const std::uint8_t* Row(int y) const override { return &bytes_[static_cast<std::size_t>(y) * layout_.Width * 4]; }
    const std::uint8_t* Pixel(int x, int y) const { return Row(y) + 4 * static_cast<std::size_t>(x); }

private:
    std::optional<PixelSize> least_;
    RowLayout layout_;
    std::vector<std::uint8_t> bytes_;
    std::vector<int> taken_;
    int begins_ = 0;
    int strayRows_ = 0;
    int repeatedRows_ = 0;
};

// Hands each frame of a walk through an animation to a HeldRows of its own, and keeps what the
// decoder said each frame changed.
class FrameByFrame final : public RowSink {
public:
    void Begin(const RowLayout& layout) override {
        frames_.emplace_back();
        frames_.back().Begin(layout);
        changed_.push_back({0, 0, layout.Width, layout.Height});
    }
    void BeginChanged(const RowLayout& layout, const PixelArea& changed) override {
        Begin(layout);
        changed_.back() = changed;
    }
    // The first pixel that differs from the frame before outside the area the decoder said
    // changed, as "frame F at X, Y"; empty when every claim holds.
    std::string UnclaimedChange() const {
        for (std::size_t f = 1; f < frames_.size(); ++f) {
            const HeldRows& now = frames_[f];
            const HeldRows& before = frames_[f - 1];
            if (now.Width() != before.Width() || now.Height() != before.Height()) continue;
            const PixelArea& a = changed_[f];
            for (int y = 0; y < now.Height(); ++y)
                for (int x = 0; x < now.Width(); ++x)
                    if ((x < a.Left || x >= a.Right || y < a.Top || y >= a.Bottom) &&
                        std::memcmp(now.Pixel(x, y), before.Pixel(x, y), 4) != 0)
                        return "frame " + std::to_string(f) + " at " + std::to_string(x) + ", " + std::to_string(y);
        }
        return "";
    }
    // Frames after the first that the decoder said changed only part of the picture.
    int PartlyChanged() const {
        int partly = 0;
        for (std::size_t f = 1; f < frames_.size(); ++f) {
            const PixelArea& a = changed_[f];
            partly += a.Left > 0 || a.Top > 0 || a.Right < frames_[f].Width() || a.Bottom < frames_[f].Height() ? 1 : 0;
        }
        return partly;
    }
    bool Wants(int y) const override { return frames_.back().Wants(y); }
    void Take(int y, const std::uint8_t* rgba) override { frames_.back().Take(y, rgba); }
    bool Complete() const override { return !frames_.empty() && frames_.back().Complete(); }
    const std::vector<HeldRows>& Frames() const { return frames_; }

private:
    std::vector<HeldRows> frames_;
    std::vector<PixelArea> changed_;  // per frame, what it changed
};

}  // namespace qelt::image::testing
