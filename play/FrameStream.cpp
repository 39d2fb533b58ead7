/*
 * Cuts a byte stream into display frames. Next has Fill gather enough bytes, reads the dots of a
 * PBM picture or a raw page image into an RgbaFrame, has the preparer make the page and derives
 * the frame's time from its number. The unread bytes start at used_ in one buffer shared by these
 * steps, and used_ moves on only once a whole header or picture has been taken.
 */
#include "play/FrameStream.h"

#include "play/RgbaFrame.h"
#include "protocol/ControllerProtocol.h"

#include <algorithm>
#include <cctype>

namespace qelt::play {

namespace {

using namespace protocol;

// Rows are padded to whole bytes: (128 + 7) / 8 is 16, so 64 rows take 1024 bytes.
constexpr std::size_t PbmRowBytes = (DisplayWidth + 7) / 8;
constexpr std::size_t PbmBytes = PbmRowBytes * DisplayHeight;
// A header longer than this is no PBM frame's.
constexpr std::size_t LongestHeader = 256;
constexpr const char* UnreadableText = "the stream cannot be read";

}  // namespace

PagePreparer PreparedAs(const image::PageChoices& choices) {
    // The choices are copied into the function, which outlives this call. A page that fails to
    // prepare leaves `page` as it was.
    return [choices](const image::DecodedPicture& picture, image::DisplayBuffer& page, std::string& error) {
        const image::PreparedPage made = image::PreparePage(picture, choices);
        if (!made.Loaded)
            error = made.Error;
        else
            page = made.Buffer;
        return made.Loaded;
    };
}

// Frames are counted from 0, and index_ grows only after a success, so it names the frame being
// read.
std::string FrameStream::Where() const { return "frame " + std::to_string(index_) + " of the stream"; }

// On true, at least `count` bytes lie from used_ on. On false, those that did come stay in the
// buffer, which lets Next tell a clean end from a cut image.
bool FrameStream::Fill(std::size_t count, bool& ended) {
    ended = false;
    // Used bytes are dropped only once they make up half the buffer, so the rest is seldom moved.
    // This changes used_: a position in the buffer does not outlast a Fill.
    if (used_ > 0 && used_ >= buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
        used_ = 0;
    }
    while (buffer_.size() - used_ < count) {
        std::uint8_t piece[4096];
        const std::ptrdiff_t got = reader_(piece, sizeof piece);
        if (got < 0) {
            readFailed_ = true;
            return false;
        }
        if (got == 0) {
            ended = true;
            return false;
        }
        buffer_.insert(buffer_.end(), piece, piece + got);
    }
    return true;
}

// "P4", whitespace, width, whitespace, height, one whitespace byte; '#' comments between.
ReadResult FrameStream::ReadPbmHeader(std::string& error) {
    bool ended = false;
    std::size_t at = 0;
    bool cut = false;  // the stream ended or failed inside the header
    bool endless = false;
    // Gives the next header byte, with `at` counted from used_ so that it still fits after Fill
    // has moved the buffer. Once `cut` is set, every later call fails at once.
    const auto byte = [&](std::uint8_t& b) {
        endless = endless || at >= LongestHeader;
        if (cut || endless || !Fill(at + 1, ended)) return !(cut = true);
        b = buffer_[used_ + at++];
        return true;
    };
    std::uint8_t b = 0;
    if (!byte(b)) {
        // Only an end before a frame's first byte is the stream's normal end.
        if (ended) return ReadResult::End;
        error = UnreadableText;
        return ReadResult::Failed;
    }
    std::uint8_t magic = 0;
    if (b != 'P' || !byte(magic) || magic != '4') {
        error = cut ? Where() + " is cut short" : Where() + " is not a binary PBM picture (P4)";
        return ReadResult::Failed;
    }
    long numbers[2] = {0, 0};
    int found = 0;
    bool broken = false;
    while (found < 2 && !broken && byte(b)) {
        if (b == '#') {
            while (byte(b) && b != '\n') {}
        } else if (std::isdigit(b)) {
            long value = b - '0';
            while (byte(b) && std::isdigit(b)) value = std::min(value * 10 + (b - '0'), 1'000'000'000L);
            numbers[found++] = value;
            // The byte that ended the digits is already taken. After the height it is the single
            // whitespace byte before the dots, so nothing more may be skipped.
            broken = !cut && !std::isspace(b);
        } else {
            broken = !std::isspace(b);
        }
    }
    if (found < 2) {
        error = broken || endless ? Where() + " has a broken PBM header"
                : readFailed_     ? UnreadableText
                                  : Where() + " is cut short";
        return ReadResult::Failed;
    }
    if (numbers[0] != DisplayWidth || numbers[1] != DisplayHeight) {
        error = Where() + " is " + std::to_string(numbers[0]) + " x " + std::to_string(numbers[1]) + ", not " +
                std::to_string(DisplayWidth) + " x " + std::to_string(DisplayHeight) + " as the display";
        return ReadResult::Failed;
    }
    // P4, 128 and 64 with one byte after each make a header of 10 bytes, all passed over here.
    used_ += at;
    return ReadResult::Frame;
}

ReadResult FrameStream::Next(Frame& frame, std::string& error) {
    RgbaFrame picture;
    picture.Resize(DisplayWidth, DisplayHeight);
    bool ended = false;
    if (format_ == StreamFormat::Pbm) {
        if (const ReadResult header = ReadPbmHeader(error); header != ReadResult::Frame) return header;
        if (!Fill(PbmBytes, ended)) {
            error = ended ? Where() + " is cut short" : UnreadableText;
            return ReadResult::Failed;
        }
        // Rows of bits, the first the leftmost, 1 black.
        for (int y = 0; y < DisplayHeight; ++y)
            for (int x = 0; x < DisplayWidth; ++x)
                picture.SetDark(
                    x, y, (buffer_[used_ + PbmRowBytes * std::size_t(y) + std::size_t(x / 8)] >> (7 - x % 8)) & 1);
        used_ += PbmBytes;
    } else {
        if (!Fill(DisplayBytes, ended)) {
            // No byte left over means the stream ended between two images; a remainder is a cut
            // one.
            if (ended && buffer_.size() == used_) return ReadResult::End;
            error = ended ? Where() + " is cut short: page images are " + std::to_string(DisplayBytes) + " bytes"
                          : UnreadableText;
            return ReadResult::Failed;
        }
        // Byte 128 * page + column holds rows 8 * page to 8 * page + 7, the lowest bit on top.
        for (int y = 0; y < DisplayHeight; ++y)
            for (int x = 0; x < DisplayWidth; ++x)
                picture.SetDark(x, y, (buffer_[used_ + std::size_t(DisplayWidth * (y / 8) + x)] >> (y % 8)) & 1);
        used_ += DisplayBytes;
    }
    if (!prepare_(picture, frame.Page, error)) {
        error = Where() + ": " + error;
        return ReadResult::Failed;
    }
    // Taken from the number instead of a running sum, so rounding does not build up: frame 30 at
    // 15 fps starts at 2 s.
    frame.Start = static_cast<double>(index_) / fps_;
    frame.Duration = 1 / fps_;
    ++index_;
    return ReadResult::Frame;
}

}  // namespace qelt::play
