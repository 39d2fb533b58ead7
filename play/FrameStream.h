// Frames that another program writes one after another: PBM pictures, or raw page images.
#pragma once

#include "image/decode/DecodedPicture.h"
#include "image/prepare/PreparePage.h"
#include "play/Frames.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qelt::play {

// Up to `size` bytes into `bytes`: the count, 0 at the end, -1 when the stream cannot be read.
using ByteReader = std::function<std::ptrdiff_t(std::uint8_t* bytes, std::size_t size)>;

// A frame's picture made into its page; false with `error` set.
using PagePreparer =
    std::function<bool(const image::DecodedPicture& picture, image::DisplayBuffer& page, std::string& error)>;

// Each frame prepared as `choices` say, through the page preparation that convert uses.
PagePreparer PreparedAs(const image::PageChoices& choices);

enum class StreamFormat {
    Pbm,  // binary PBM ("P4") frames of 128 x 64, as ffmpeg's image2pipe writes them
    Raw,  // 1024-byte page images, as qelt convert --format bin writes them
};

class FrameStream final : public FrameSource {
public:
    FrameStream(ByteReader reader, StreamFormat format, double fps, PagePreparer prepare)
        : reader_(std::move(reader)), format_(format), fps_(fps), prepare_(std::move(prepare)) {}

    ReadResult Next(Frame& frame, std::string& error) override;
    bool Rewind() override { return false; }

private:
    // False at the end of the stream (`ended`) or when it cannot be read.
    bool Fill(std::size_t count, bool& ended);
    ReadResult ReadPbmHeader(std::string& error);
    std::string Where() const;

    ByteReader reader_;
    StreamFormat format_;
    double fps_;
    PagePreparer prepare_;
    std::vector<std::uint8_t> buffer_;  // bytes read and not yet used, from `used_`
    std::size_t used_ = 0;
    long long index_ = 0;  // the frame being read
    bool readFailed_ = false;
};

}  // namespace qelt::play
