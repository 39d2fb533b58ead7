/*
 * Chooses a format decoder by the file's first bytes and runs it on the open file. Both decode
 * calls go through WithFile, which checks the path, opens the file, measures it, reads its head,
 * asks the formats in turn and reads the EXIF turn, before calling the given function with the
 * stream back at its start. Each step that fails returns a refusal with text for the user, and the
 * file is closed on every way out.
 */
#include "image/decode/FilePictureDecoder.h"

#include "image/decode/ExifOrientation.h"
#include "image/decode/FileStreamBuffer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <istream>
#include <system_error>

namespace qelt::image {

namespace {

// Closes the file however the decode ends.
struct ClosedAtEnd {
    std::FILE* File;
    ~ClosedAtEnd() {
        if (File != nullptr) std::fclose(File);
    }
};

}  // namespace

FilePictureDecoder::FilePictureDecoder(std::vector<std::unique_ptr<FormatDecoder>> formats)
    : formats_(std::move(formats)) {}

std::string FilePictureDecoder::FormatList() const {
    std::string list;
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        // Only the last name is joined by " and ": with three names, the second follows ", " and
        // the third " and ". A single name stands alone.
        if (i > 0) list += i + 1 == formats_.size() ? " and " : ", ";
        list += formats_[i]->Name();
    }
    return list;
}

FormatDecoder* FilePictureDecoder::Claiming(const std::uint8_t* head, std::size_t length) const {
    // The order given to the constructor decides when several formats would claim the same head.
    // The pointer returned stays owned by `formats_`.
    for (const auto& format : formats_)
        if (format->Claims(head, length)) return format.get();
    return nullptr;
}

std::string FilePictureDecoder::RefusalOfHead(const std::uint8_t* head, std::size_t length) const {
    // The head is cut to HeadBytes so that a caller holding more data gets the same choice of
    // format as WithFile, which reads no more than that.
    if (const FormatDecoder* format = Claiming(head, std::min(length, HeadBytes)); format != nullptr)
        return format->HeadProblem(head, std::min(length, HeadBytes));
    return "not a picture Qelt can read: it reads " + FormatList() + " files";
}

DecodeOutcome FilePictureDecoder::Decode(const std::string& path, int frame, RowSink& sink) {
    // Capturing by reference is enough here, as WithFile calls the function before it returns and
    // does not keep it.
    return WithFile(path, [&](FormatDecoder& format, const PictureFile& file, Orientation turn) {
        return format.Decode(file, frame, turn, sink);
    });
}

DecodeOutcome FilePictureDecoder::DecodeFrames(const std::string& path, RowSink& sink, const FrameDone& done) {
    return WithFile(path, [&](FormatDecoder& format, const PictureFile& file, Orientation turn) {
        return format.DecodeFrames(file, turn, sink, done);
    });
}

DecodeOutcome FilePictureDecoder::WithFile(const std::string& path, const FileDecode& decode) {
    if (path.empty()) return DecodeOutcome::Refused("no file name given");
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // Asked before `ec`, which may be set for a missing file as well; the other order could give
    // the system's wording instead.
    if (status.type() == std::filesystem::file_type::not_found)
        return DecodeOutcome::Refused("No such file or directory");
    if (ec) return DecodeOutcome::Refused(ec.message());
    if (status.type() == std::filesystem::file_type::directory)
        return DecodeOutcome::Refused("is a directory, not a picture file");
    // A pipe or device could block or never end.
    if (status.type() != std::filesystem::file_type::regular) return DecodeOutcome::Refused("is not a regular file");

    // The name's bytes as they are: no text conversion could pick another file.
    errno = 0;
    const ClosedAtEnd file{std::fopen(path.c_str(), "rb")};
    if (file.File == nullptr)
        return DecodeOutcome::Refused(errno != 0 ? std::generic_category().message(errno)
                                                 : "the file cannot be opened");
    if (std::fseek(file.File, 0, SEEK_END) != 0) return DecodeOutcome::Refused("the file cannot be read");
    const long end = std::ftell(file.File);
    if (end < 0) return DecodeOutcome::Refused("the file cannot be read");
    const auto size = static_cast<std::uint64_t>(end);
    if (size == 0) return DecodeOutcome::Refused("the file is empty");

    std::array<std::uint8_t, HeadBytes> head{};
    std::rewind(file.File);
    const std::size_t got = std::fread(head.data(), 1, head.size(), file.File);
    if (got == 0) return DecodeOutcome::Refused("the file cannot be read");

    // `got` rather than the array's size: in a file shorter than HeadBytes the rest of `head` is
    // zero filling, not file content.
    FormatDecoder* chosen = Claiming(head.data(), got);
    if (chosen == nullptr) {
        DecodeOutcome unclaimed = DecodeOutcome::Refused(RefusalOfHead(head.data(), got));
        unclaimed.Unclaimed = true;
        return unclaimed;
    }

    // Camera pictures come out the way viewers show them.
    unsigned exif = 1;
    {
        // This buffer reads ahead on the same FILE, so the file's position afterwards says nothing
        // about where the EXIF search stopped. The rewind below puts it back for the decoder.
        FileStreamBuffer buffer(file.File);
        std::istream stream(&buffer);
        exif = ExifOrientationOf(stream);
    }
    std::rewind(file.File);
    std::clearerr(file.File);
    return decode(*chosen, {file.File, size}, Orientation::FromExif(exif));
}

}  // namespace qelt::image
