// One picture format's decoder, reading an open file and handing its rows to a RowSink.
#pragma once

#include "image/decode/DecodeOutcome.h"
#include "image/decode/PictureDecoder.h"
#include "image/decode/PictureRows.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qelt::image {

// An open picture file: read from its start, `Size` bytes long. The decoder may read and seek it;
// whoever opened it closes it.
struct PictureFile {
    std::FILE* Stream = nullptr;
    std::uint64_t Size = 0;
};

// How many of a file's first bytes Claims sees (fewer when the file is shorter).
constexpr std::size_t HeadBytes = 32;

class FormatDecoder {
public:
    virtual ~FormatDecoder() = default;
    // The format as messages name it: "JPEG", "PNG", "BMP"...
    virtual const char* Name() const = 0;
    // Whether a file that starts with these bytes is of this format.
    virtual bool Claims(const std::uint8_t* head, std::size_t length) const = 0;
    // Why a file of this format that starts with these bytes (HeadBytes, or fewer when that is the
    // whole file) cannot be opened, as Decode would say it; empty when they pass or are too few to
    // tell. Input read as a stream is so refused before the rest of it is read.
    virtual std::string HeadProblem(const std::uint8_t* head, std::size_t length) const {
        (void)head, (void)length;
        return {};
    }
    // Frame `frame` of the file into `sink`, its rows shown as `turn` says (the file's EXIF
    // orientation, already read; decoders pass it on in the RowLayout). Every allocation that
    // grows with the picture is taken from the picture memory budget first (image/decode/PictureMemory.h).
    virtual DecodeOutcome Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) = 0;
    // Every frame in order, as PictureDecoder::DecodeFrames; this one decodes frame by frame from
    // the file's start.
    virtual DecodeOutcome DecodeFrames(const PictureFile& file, Orientation turn, RowSink& sink, const FrameDone& done);
};

// A format whose files hold one picture: any frame but the first is refused here, before the file
// is read.
class OneFrameDecoder : public FormatDecoder {
public:
    DecodeOutcome Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) final {
        if (frame != 0) return DecodeOutcome::NoSuchFrame(frame, 1);
        return DecodePicture(file, turn, sink);
    }

protected:
    // The file's one picture into `sink`, as Decode promises.
    virtual DecodeOutcome DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) = 0;
};

}  // namespace qelt::image
