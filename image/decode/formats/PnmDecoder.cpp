#include "image/decode/formats/PnmDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/formats/FileBytes.h"

#include <string>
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
        for (; IsDigit(c); c = in_.Next())
            v = std::min<std::uint64_t>(v * 10 + static_cast<unsigned>(c - '0'), 0xFFFFFFFFu);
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

// What the header says: the kind (the digit after P) and the size.
struct PnmHeader {
    int Kind = 0;
    bool Plain = false;   // P1 to P3: pixels as text
    bool Bitmap = false;  // P1 and P4: a bit a pixel
    int Channels = 1;
    std::uint32_t Width = 0, Height = 0, MaxValue = 1;

    std::uint64_t SampleBytes() const { return MaxValue > 255 ? 2 : 1; }
    // A stored row of a raw raster.
    std::uint64_t RowBytes() const {
        return Bitmap ? (Width + 7) / 8 : std::uint64_t{Width} * Channels * SampleBytes();
    }
};

// The magic number, the size and the maximum value, read and checked.
bool ReadHeader(FileBytes& in, PnmText& text, PnmHeader& header, std::string& error) {
    const int p = in.Next();
    const int kind = in.Next() - '0';
    if (p != 'P' || kind < 1 || kind > 6) {
        error = "not a PNM picture";
        return false;
    }
    header.Kind = kind;
    header.Plain = kind <= 3;
    header.Bitmap = kind == 1 || kind == 4;
    header.Channels = kind == 3 || kind == 6 ? 3 : 1;

    bool atEnd = false;
    // The pixels follow the header, so none of its numbers may end the file.
    const auto headerNumber = [&](std::uint32_t& value) { return text.Number(value, atEnd) && !text.Ended(); };
    if (!headerNumber(header.Width) || !headerNumber(header.Height) ||
        (!header.Bitmap && !headerNumber(header.MaxValue)))
        error = TruncatedText(atEnd || text.Ended() ? "the PNM header ends early"
                                                    : "the PNM header holds something else where a number belongs");
    else if (header.Width == 0 || header.Height == 0)
        error = "the picture claims a size of " + PictureSizeText(header.Width, header.Height);
    else if (std::uint64_t{header.Width} * header.Height > std::uint64_t{MaxPicturePixels})
        error = TooManyPixelsText(header.Width, header.Height);
    else if (header.MaxValue == 0 || header.MaxValue > 65535)
        error = TruncatedText("the PNM's maximum value " + std::to_string(header.MaxValue) + " is not from 1 to 65535");
    return error.empty();
}

// Whether the file is long enough for the raster the header claims, asked before a row is allocated.
bool RasterFits(const FileBytes& in, const PnmHeader& header, std::string& error) {
    const std::uint64_t rowBytes = header.RowBytes();
    if (!header.Plain && in.Left() / rowBytes < header.Height) {
        error = TruncatedText("the PNM holds " + std::to_string(in.Left() / rowBytes) + " of its " +
                              std::to_string(header.Height) + " rows");
        return false;
    }
    // A plain raster takes a character a PBM pixel and two a sample (a digit and a separator, but
    // for the last): a file shorter than that is refused.
    const std::uint64_t rasterSamples =
        std::uint64_t{header.Width} * header.Height * (header.Bitmap ? 1 : static_cast<unsigned>(header.Channels));
    if (header.Plain && in.Left() < (header.Kind == 1 ? rasterSamples : 2 * rasterSamples - 1)) {
        error = TruncatedText("the PNM's pixels end early");
        return false;
    }
    return true;
}

// One row's pixels into `rgba`: from `raw`, the stored row, or read from `text` for a plain raster.
bool PixelRow(const PnmHeader& header, PnmText& text, const std::uint8_t* raw, std::uint8_t* rgba, std::string& error) {
    const int w = static_cast<int>(header.Width);
    const std::uint64_t sampleBytes = header.SampleBytes();
    for (int x = 0; x < w; ++x) {
        std::uint8_t* to = &rgba[4 * static_cast<std::size_t>(x)];
        if (header.Bitmap) {
            bool black;
            if (header.Plain) {
                const int c = text.Significant();
                if (c != '0' && c != '1') {
                    error =
                        TruncatedText(c < 0 ? "the PNM's pixels end early" : "a plain PBM pixel is neither 0 nor 1");
                    return false;
                }
                black = c == '1';
            } else {
                black = (raw[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
            }
            const std::uint8_t v = black ? 0 : 255;
            Put(to, v, v, v);
            continue;
        }
        std::uint8_t samples[3];
        for (int c = 0; c < header.Channels; ++c) {
            std::uint32_t v = 0;
            if (header.Plain) {
                bool atEnd = false;
                if (!text.Number(v, atEnd)) {
                    error = TruncatedText(atEnd ? "the PNM's pixels end early" : "a plain PNM sample is not a number");
                    return false;
                }
            } else {
                const std::size_t at = static_cast<std::size_t>(
                    (std::uint64_t{static_cast<unsigned>(x)} * header.Channels + static_cast<unsigned>(c)) *
                    sampleBytes);
                v = sampleBytes == 2 ? std::uint32_t{raw[at]} << 8 | raw[at + 1] : raw[at];
            }
            if (v > header.MaxValue) {
                error = TruncatedText("a PNM sample of " + std::to_string(v) + " is above its maximum value " +
                                      std::to_string(header.MaxValue));
                return false;
            }
            samples[c] = header.Channels == 3 ? PnmSample(v, header.MaxValue) : PnmGreySample(v, header.MaxValue);
        }
        if (header.Channels == 3)
            Put(to, samples[0], samples[1], samples[2]);
        else
            Put(to, samples[0], samples[0], samples[0]);
    }
    return true;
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
    PnmText text(in);
    PnmHeader header;
    std::string error;
    if (!ReadHeader(in, text, header, error) || !RasterFits(in, header, error)) return DecodeOutcome::Refused(error);

    MemoryShare memory;
    const std::uint64_t rowBytes = header.RowBytes();
    const std::uint64_t rgbaBytes = std::uint64_t{header.Width} * 4;
    if (!memory.Take(rgbaBytes + (header.Plain ? 0 : rowBytes), error)) return DecodeOutcome::Refused(error);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(rgbaBytes));
    std::vector<std::uint8_t> row(header.Plain ? 0 : static_cast<std::size_t>(rowBytes));

    const int h = static_cast<int>(header.Height);
    sink.Begin({static_cast<int>(header.Width), h, turn});
    for (int y = 0; y < h; ++y) {
        if (!header.Plain) {
            if (!sink.Wants(y)) {
                if (!in.Skip(rowBytes)) return DecodeOutcome::Refused(TruncatedText("the PNM's rows end early"));
                continue;
            }
            if (!in.Read(row.data(), row.size()))
                return DecodeOutcome::Refused(TruncatedText("the PNM's rows end early"));
        }
        if (!PixelRow(header, text, row.data(), rgba.data(), error)) return DecodeOutcome::Refused(error);
        if (sink.Wants(y)) sink.Take(y, rgba.data());
    }
    return DecodeOutcome::Decoded();
}

}  // namespace qelt::image::formats
