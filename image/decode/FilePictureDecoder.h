// Picture files decoded by the decoder of the format that their first bytes name.
#pragma once

#include "image/decode/FormatDecoder.h"
#include "image/decode/PictureDecoder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelt::image {

class FilePictureDecoder final : public PictureDecoder {
public:
    explicit FilePictureDecoder(std::vector<std::unique_ptr<FormatDecoder>> formats);

    // Opens `path` (a regular file, read once), reads the EXIF orientation a JPEG or TIFF records,
    // and hands the file to the first format that claims it; a file none claims is refused with
    // the list of formats that are read.
    DecodeOutcome Decode(const std::string& path, int frame, RowSink& sink) override;
    // A head no format claims: the refusal that lists the formats read.
    std::string RefusalOfHead(const std::uint8_t* head, std::size_t length) const override;
    // Every frame from the file opened once, as its format's decoder lays them.
    DecodeOutcome DecodeFrames(const std::string& path, RowSink& sink, const FrameDone& done) override;

    // "BMP, PNG and JPEG": the formats, as the refusal lists them.
    std::string FormatList() const;

private:
    FormatDecoder* Claiming(const std::uint8_t* head, std::size_t length) const;
    using FileDecode = std::function<DecodeOutcome(FormatDecoder& format, const PictureFile& file, Orientation turn)>;
    // Opens and checks the file, finds its format and turn, and runs `decode` on them.
    DecodeOutcome WithFile(const std::string& path, const FileDecode& decode);

    std::vector<std::unique_ptr<FormatDecoder>> formats_;
};

}  // namespace qelt::image
