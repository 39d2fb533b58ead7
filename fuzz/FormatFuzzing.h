// What the format decoders' fuzz targets check: any bytes as a file, into sinks that hold the
// decoder to the row seam's rules.
#pragma once

#include "image/decode/FormatDecoder.h"
#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qelt::fuzzing {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "format fuzzer: %s\n", what);
    std::abort();
}

// Wants every row; every byte of a row is read, so a short row shows as a read past its end.
class CheckingSink final : public image::RowSink {
public:
    void Begin(const image::RowLayout& layout) override {
        if (begun_) Fail("Begin twice");
        begun_ = true;
        if (layout.Width < 1 || layout.Height < 1) Fail("a picture without pixels");
        if (std::int64_t{layout.Width} * layout.Height > image::MaxPicturePixels)
            Fail("a picture above the pixel limit");
        layout_ = layout;
        taken_.assign(static_cast<std::size_t>(layout.Height), false);
    }
    bool Wants(int y) const override {
        if (!begun_) Fail("Wants before Begin");
        return y >= 0 && y < layout_.Height;
    }
    void Take(int y, const std::uint8_t* rgba) override {
        if (!begun_ || y < 0 || y >= layout_.Height) Fail("a row outside the picture");
        if (taken_[static_cast<std::size_t>(y)]) Fail("a row taken twice");
        taken_[static_cast<std::size_t>(y)] = true;
        unsigned sum = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(layout_.Width) * 4; ++i) sum += rgba[i];
        sum_ += sum;
    }
    bool Complete() const override {
        if (!begun_) return false;
        for (const bool t : taken_)
            if (!t) return false;
        return true;
    }
    unsigned Sum() const { return sum_; }

private:
    bool begun_ = false;
    image::RowLayout layout_;
    std::vector<bool> taken_;
    unsigned sum_ = 0;
};

// Decodes the bytes as a file; a success must have handed over every row, a failure must say why.
inline void FuzzDecoder(image::FormatDecoder& decoder, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> copy(data, data + size);
    std::FILE* file = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "rb");
    if (file == nullptr) return;  // glibc refuses an empty buffer
    (void)decoder.Claims(copy.data(), std::min<std::size_t>(size, image::HeadBytes));
    CheckingSink sink;
    const image::DecodeOutcome outcome = decoder.Decode({file, copy.size()}, 0, {}, sink);
    std::fclose(file);
    if (outcome.Ok && !sink.Complete()) Fail("a decode that succeeded left rows out");
    if (!outcome.Ok && outcome.Error.empty()) Fail("a refusal without a reason");
    if (sink.Sum() == 0xFFFFFFFFu) std::puts("");  // keeps the reads from being optimised away
}

// Wants every `every`-th row and hashes the bytes of those that are a multiple of three, so two
// decodes wanting different rows can be compared on the rows both take; reads every byte it is
// handed. Rows must come ascending, each once.
class HashingSink final : public image::RowSink {
public:
    explicit HashingSink(int every) : every_(every) {}
    void Begin(const image::RowLayout& layout) override {
        if (++begins_ != 1) Fail("Begin came twice");
        if (layout.Width <= 0 || layout.Height <= 0) Fail("a picture without pixels");
        if (std::int64_t{layout.Width} * layout.Height > image::MaxPicturePixels)
            Fail("a picture above the pixel limit");
        layout_ = layout;
    }
    bool Wants(int y) const override { return y % every_ == 0; }
    void Take(int y, const std::uint8_t* rgba) override {
        if (begins_ != 1 || y < 0 || y >= layout_.Height || !Wants(y)) Fail("a row that was not asked for");
        if (y <= last_) Fail("rows out of order or repeated");
        last_ = y;
        ++taken_;
        Mix(rgba, static_cast<std::size_t>(layout_.Width) * 4, y % 3 == 0);
    }
    bool Complete() const override { return begins_ == 1 && taken_ == (layout_.Height + every_ - 1) / every_; }
    std::uint64_t Hash() const { return hash_; }
    unsigned Junk() const { return junk_; }

private:
    // Every byte of a row read, a word at a time and left out of the coverage instrumentation: a
    // byte loop under it cost more than the decoders themselves on legal canvases of 23 million
    // pixels, and the round reported the harness as a slow input.
    __attribute__((no_sanitize("coverage"))) void Mix(const std::uint8_t* bytes, std::size_t length, bool hashed) {
        std::size_t at = 0;
        for (; at + 8 <= length; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            if (hashed)
                hash_ = (hash_ ^ word) * 1099511628211u;
            else
                junk_ += static_cast<unsigned>(word ^ (word >> 32));
        }
        for (; at < length; ++at) {
            if (hashed)
                hash_ = (hash_ ^ bytes[at]) * 1099511628211u;
            else
                junk_ += bytes[at];
        }
    }

    int every_;
    image::RowLayout layout_;
    int begins_ = 0;
    int last_ = -1;
    int taken_ = 0;
    std::uint64_t hash_ = 14695981039346656037u;
    unsigned junk_ = 0;
};

inline image::DecodeOutcome DecodeBytes(image::FormatDecoder& decoder, const std::uint8_t* data, std::size_t size,
                                        image::RowSink& sink, int frame = 0) {
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) Fail("fmemopen failed");
    image::DecodeOutcome outcome = decoder.Decode({file, size}, frame, {}, sink);
    std::fclose(file);
    return outcome;
}

struct RowsWantedRules {
    // Fewer rows wanted may pass over damage in parts never read (a TIFF's strips and tiles).
    bool FewerRowsMayMissDamage = false;
    // A second frame, where there is one, decodes or says why, with the same frame count.
    bool SecondFrame = false;
    // The frames walked in one decode are the frames decoded alone.
    bool Walk = false;
};

// Hashes each frame of a walk in a HashingSink of its own.
class FrameHashes final : public image::RowSink {
public:
    void Begin(const image::RowLayout& layout) override {
        frames_.emplace_back(1);
        frames_.back().Begin(layout);
    }
    bool Wants(int y) const override { return frames_.back().Wants(y); }
    void Take(int y, const std::uint8_t* rgba) override { frames_.back().Take(y, rgba); }
    bool Complete() const override { return !frames_.empty() && frames_.back().Complete(); }
    const std::vector<HashingSink>& Frames() const { return frames_; }

private:
    std::vector<HashingSink> frames_;
};

// Walks the first frames in one decode and decodes each alone: the same rows, the same count, and
// a walk that fails fails at a frame that fails alone.
inline void FuzzWalk(image::FormatDecoder& decoder, const std::uint8_t* data, std::size_t size, int frames) {
    constexpr int Compared = 3;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) Fail("fmemopen failed");
    FrameHashes walked;
    int done = 0;
    const image::DecodeOutcome walk = decoder.DecodeFrames({file, size}, {}, walked, [&](int frame, int) {
        if (frame != done++ || !walked.Complete()) Fail("a walk handed over a frame out of turn or unfinished");
        return done < Compared;
    });
    std::fclose(file);
    if (walk.Frames != frames) Fail("the walk counted other frames");
    if (!walk.Ok && walk.Error.empty()) Fail("a walk refused without a reason");
    for (int k = 0; k < done; ++k) {
        HashingSink alone(1);
        if (!DecodeBytes(decoder, data, size, alone, k).Ok) Fail("a frame of the walk fails alone");
        if (alone.Hash() != walked.Frames()[static_cast<std::size_t>(k)].Hash()) Fail("a frame of the walk differs");
    }
    HashingSink failed(1);
    if (!walk.Ok && DecodeBytes(decoder, data, size, failed, done).Ok) Fail("the walk failed at a frame that decodes");
    if (image::PictureMemoryInUse() != 0) Fail("picture memory was not given back");
}

// Decodes a file the decoder claims twice, every row wanted and every third: both decode or
// neither, the rows both take are the same, every refusal says why, the budget comes back.
inline void FuzzRowsWanted(image::FormatDecoder& decoder, const std::uint8_t* data, std::size_t size,
                           RowsWantedRules rules) {
    if (size == 0 || !decoder.Claims(data, std::min<std::size_t>(size, image::HeadBytes))) return;
    HashingSink all(1), some(3);
    const image::DecodeOutcome whole = DecodeBytes(decoder, data, size, all);
    const image::DecodeOutcome part = DecodeBytes(decoder, data, size, some);
    if (rules.FewerRowsMayMissDamage ? whole.Ok && !part.Ok : whole.Ok != part.Ok)
        Fail("the rows wanted changed whether the file decodes");
    if (!whole.Ok) {
        if (whole.Error.empty()) Fail("a refusal without a reason");
        return;
    }
    if (!all.Complete() || !some.Complete()) Fail("a decode that succeeded left wanted rows out");
    if (all.Hash() != some.Hash()) Fail("the same rows differ with fewer rows wanted");
    if (image::PictureMemoryInUse() != 0) Fail("picture memory was not given back");
    if (rules.SecondFrame && whole.Frames > 1) {
        HashingSink next(2);
        const image::DecodeOutcome second = DecodeBytes(decoder, data, size, next, 1);
        if (second.Ok ? !next.Complete() : second.Error.empty()) Fail("the second frame is broken without a reason");
        if (second.Frames != whole.Frames) Fail("the frame count changed");
    }
    if (rules.Walk) FuzzWalk(decoder, data, size, whole.Frames);
    if (all.Junk() == 1u) std::puts("");  // keeps the reads from being optimised away
}

}  // namespace qelt::fuzzing
