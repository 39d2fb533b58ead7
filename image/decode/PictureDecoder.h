// The seam between the image pipeline and whatever decodes picture files: rows into a RowSink.
#pragma once

#include "image/decode/DecodeOutcome.h"
#include "image/decode/PictureRows.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qelt::image {

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // Frame `frame` (0 the first) of the picture into `sink`; a frame past the last fails, with
    // Frames set. On failure the sink may have taken some rows: callers draw into a scratch sink.
    virtual DecodeOutcome Decode(const std::string& path, int frame, RowSink& sink) = 0;
    // Why a file that begins with these bytes (its first 32, or all it has if fewer) can be no
    // picture this decoder reads; empty when it may be one, or when the first bytes cannot tell.
    virtual std::string RefusalOfHead(const std::uint8_t* head, std::size_t length) const {
        (void)head, (void)length;
        return {};
    }
};

// A sink that wants no row: for asking whether a file decodes at all, at the least cost.
class NoRows final : public RowSink {
public:
    void Begin(const RowLayout&) override {}
    bool Wants(int) const override { return false; }
    void Take(int, const std::uint8_t*) override {}
    bool Complete() const override { return true; }
};

}  // namespace qelt::image
