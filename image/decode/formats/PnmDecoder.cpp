#include "image/decode/formats/PnmDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/formats/FileBytes.h"

#include <vector>

namespace qelt::image::formats {

namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The text parts of a PNM: numbers between white space and comments that run to the line's end.
class PnmText {
public:
    explicit PnmText(FileBytes& in) : in_(in) {}

    // The next character that is not white space or in a comment; -1 at the end.
    int Significant() {
        for (;;) {
            const int c = in_.Next();
            if (c == '#') {
                SkipComment();
                continue;
            }
            if (!IsSpace(c)) return c;
        }
    }
    // A decimal number; its end (white space, or the file's end) is read too. Numbers past
    // 2^32 - 1 read as that. False at the end of the file or where something else stands.
    bool Number(std::uint32_t& value, bool& atEnd) {
        int c = Significant();
        atEnd = c < 0;
        if (!IsDigit(c)) return false;
        std::uint64_t v = 0;
        for (; IsDigit(c); c = in_.Next()) v = std::min<std::uint64_t>(v * 10 + static_cast<unsigned>(c - '0'), 0xFFFFFFFFu);
        value = static_cast<std::uint32_t>(v);
        ended_ = c < 0;
        if (c == '#') SkipComment();
        return c < 0 || c == '#' || IsSpace(c);
    }
    // Whether the last number ran to the file's end.
    bool Ended() const { return ended_; }

private:
    void SkipComment() {
        int d;
        do d = in_.Next();
        while (d >= 0 && d != '\n' && d != '\r');
    }
    FileBytes& in_;
    bool ended_ = false;
};

void Put(std::uint8_t* to, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    to[0] = r;
    to[1] = g;
    to[2] = b;
    to[3] = 255;
}

}  // namespace

std::uint8_t PnmSample(std::uint32_t value, std::uint32_t maxValue) {
    const std::uint32_t wide = value * 65535u / maxValue;
    return static_cast<std::uint8_t>((wide + 128 - ((wide + 128) >> 8)) >> 8);
}

std::uint8_t PnmGreySample(std::uint32_t value, std::uint32_t maxValue) {
    return static_cast<std::uint8_t>(value * 255u / maxValue);
}

bool PnmDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    return length >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' && (IsSpace(head[2]) || head[2] == '#');
}

DecodeOutcome PnmDecoder::DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) {
    FileBytes in(file);
    const int p = in.Next();
    const int kind = in.Next() - '0';
    if (p != 'P' || kind < 1 || kind > 6) return DecodeOutcome::Refused("not a PNM picture");
    const bool plain = kind <= 3;
    const bool bitmap = kind == 1 || kind == 4;
    const int channels = kind == 3 || kind == 6 ? 3 : 1;

    PnmText text(in);
    std::uint32_t width = 0, height = 0, maxValue = 1;
    bool atEnd = false;
    // The pixels follow the header, so none of its numbers may end the file.
    const auto headerNumber = [&](std::uint32_t& value) { return text.Number(value, atEnd) && !text.Ended(); };
    if (!headerNumber(width) || !headerNumber(height) || (!bitmap && !headerNumber(maxValue)))
        return DecodeOutcome::Refused(TruncatedText(atEnd || text.Ended() ? "the PNM header ends early" : "the PNM header holds something else where a number belongs"));
    if (width == 0 || height == 0) return DecodeOutcome::Refused("the picture claims a size of " + PictureSizeText(width, height));
    if (std::uint64_t{width} * height > std::uint64_t{MaxPicturePixels}) return DecodeOutcome::Refused(TooManyPixelsText(width, height));
    if (maxValue == 0 || maxValue > 65535)
        return DecodeOutcome::Refused(TruncatedText("the PNM's maximum value " + std::to_string(maxValue) + " is not from 1 to 65535"));

    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const std::uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
    const std::uint64_t rowBytes = bitmap ? (width + 7) / 8 : std::uint64_t{width} * channels * sampleBytes;
    if (!plain && in.Left() / rowBytes < height)
        return DecodeOutcome::Refused(TruncatedText("the PNM holds " + std::to_string(in.Left() / rowBytes) + " of its " + std::to_string(height) + " rows"));

    // A plain raster takes a character a PBM pixel and two a sample (a digit and a separator, but
    // for the last): a file shorter than that is refused before the row is allocated.
    const std::uint64_t rasterSamples = std::uint64_t{width} * height * (bitmap ? 1 : static_cast<unsigned>(channels));
    if (plain && in.Left() < (kind == 1 ? rasterSamples : 2 * rasterSamples - 1))
        return DecodeOutcome::Refused(TruncatedText("the PNM's pixels end early"));

    MemoryShare memory;
    std::string error;
    const std::uint64_t rgbaBytes = std::uint64_t{width} * 4;
    if (!memory.Take(rgbaBytes + (plain ? 0 : rowBytes), error)) return DecodeOutcome::Refused(error);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(rgbaBytes));
    std::vector<std::uint8_t> row(plain ? 0 : static_cast<std::size_t>(rowBytes));

    const auto tooLarge = [&](std::uint32_t v) {
        return DecodeOutcome::Refused(TruncatedText("a PNM sample of " + std::to_string(v) + " is above its maximum value " + std::to_string(maxValue)));
    };
    sink.Begin({w, h, turn});
    for (int y = 0; y < h; ++y) {
        if (!plain) {
            if (!sink.Wants(y)) {
                if (!in.Skip(rowBytes)) return DecodeOutcome::Refused(TruncatedText("the PNM's rows end early"));
                continue;
            }
            if (!in.Read(row.data(), row.size())) return DecodeOutcome::Refused(TruncatedText("the PNM's rows end early"));
        }
        for (int x = 0; x < w; ++x) {
            std::uint8_t* to = &rgba[4 * static_cast<std::size_t>(x)];
            if (bitmap) {
                bool black;
                if (plain) {
                    const int c = text.Significant();
                    if (c != '0' && c != '1')
                        return DecodeOutcome::Refused(TruncatedText(c < 0 ? "the PNM's pixels end early" : "a plain PBM pixel is neither 0 nor 1"));
                    black = c == '1';
                } else {
                    black = (row[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
                }
                const std::uint8_t v = black ? 0 : 255;
                Put(to, v, v, v);
                continue;
            }
            std::uint8_t samples[3];
            for (int c = 0; c < channels; ++c) {
                std::uint32_t v = 0;
                if (plain) {
                    if (!text.Number(v, atEnd))
                        return DecodeOutcome::Refused(TruncatedText(atEnd ? "the PNM's pixels end early" : "a plain PNM sample is not a number"));
                } else {
                    const std::size_t at = static_cast<std::size_t>((std::uint64_t{static_cast<unsigned>(x)} * channels + static_cast<unsigned>(c)) * sampleBytes);
                    v = sampleBytes == 2 ? std::uint32_t{row[at]} << 8 | row[at + 1] : row[at];
                }
                if (v > maxValue) return tooLarge(v);
                samples[c] = channels == 3 ? PnmSample(v, maxValue) : PnmGreySample(v, maxValue);
            }
            if (channels == 3) Put(to, samples[0], samples[1], samples[2]);
            else Put(to, samples[0], samples[0], samples[0]);
        }
        if (sink.Wants(y)) sink.Take(y, rgba.data());
    }
    return DecodeOutcome::Decoded();
}

}  // namespace qelt::image::formats
