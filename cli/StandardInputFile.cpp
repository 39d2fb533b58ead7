/*
 * Copies standard input once into a private temporary file and answers every call with that file's
 * name or with the error of the one attempt. A short head goes to the decoder first, and the rest
 * follows in blocks until the input ends or passes the limit. The result lives in a function-local
 * static, so a decoder passed on a later call is not consulted.
 */
#include "cli/StandardInputFile.h"

#include "support/PrivateFile.h"

#include <memory>
#include <vector>

namespace qelt::cli {

namespace {

constexpr std::size_t Block = 1 << 20;  // as much as the pipe holds
constexpr std::size_t Head = 32;

class StandardInputFile {
public:
    const std::string& Path(const image::PictureDecoder& decoder, std::string& error) {
        if (!read_) {
            // Input already consumed cannot be read again, so a failed attempt is final and its
            // error is repeated.
            read_ = true;
            error_ = Copy(decoder);
            // Drops a partial copy, so that a cut-off file is not handed out by name.
            if (!error_.empty()) file_.reset();
        }
        error = error_;
        return file_ ? file_->Name() : none_;
    }

private:
    // Empty on success.
    std::string Copy(const image::PictureDecoder& decoder) {
        std::vector<std::uint8_t> block(Block);
        bool failed = false;
        std::size_t got = support::ReadStandardInput(block.data(), Head, failed);
        if (failed) return "standard input cannot be read";
        if (got == 0) return "standard input is empty";
        if (std::string refusal = decoder.RefusalOfHead(block.data(), got); !refusal.empty()) return refusal;
        std::string error;
        file_ = support::MakePrivateFile(error);
        if (!file_) return "cannot keep standard input in a temporary file: " + error;
        std::uint64_t total = 0;
        while (got > 0) {
            total += got;
            // Tested before the append, so the file itself stays within the limit; the shift turns
            // 1 << 30 bytes into "1 GiB".
            if (total > MaxStandardInputBytes)
                return "standard input holds more than the " + std::to_string(MaxStandardInputBytes >> 30) +
                       " GiB that is read from it; give the picture as a file";
            if (!file_->Append(block.data(), got, error))
                return "cannot keep standard input in a temporary file: " + error;
            got = support::ReadStandardInput(block.data(), Block, failed);
            if (failed) return "standard input cannot be read";
        }
        if (!file_->Finish(error)) return "cannot keep standard input in a temporary file: " + error;
        return {};
    }

    bool read_ = false;
    std::unique_ptr<support::PrivateFile> file_;
    std::string error_;
    // A member, because Path returns a reference that must outlive the call.
    const std::string none_;
};

}  // namespace

const std::string& StandardInputPath(const image::PictureDecoder& decoder, std::string& error) {
    static StandardInputFile file;
    return file.Path(decoder, error);
}

}  // namespace qelt::cli
