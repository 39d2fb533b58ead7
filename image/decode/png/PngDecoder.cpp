#include "image/decode/png/PngDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/PictureWork.h"
#include "image/decode/PngClaims.h"
#include "image/decode/png/InterlacedRows.h"
#include "image/decode/png/PngReader.h"
#include "image/decode/png/PngSamples.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace qelt::image {

namespace {

constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Chunks other than the image's own are passed over unread, so a chunk libpng would still keep
// (none, as set up here) stays small.
constexpr png_alloc_size_t ChunkMemoryLimit = 64 << 10;

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// What a PNG's first bytes say against it, refused before libpng allocates anything: no IHDR of 13
// bytes right after the signature (libpng would find that out only after reading what stands
// there), or a size past the limits. Empty when they pass or are too few to tell.
std::string HeaderProblem(const std::uint8_t* head, std::size_t got) {
    if (got < 16) return {};
    if (BigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return TruncatedText("no IHDR chunk of 13 bytes right after the PNG signature");
    if (got < 26) return {};
    return PngClaimProblem(BigEndian32(head + 16), BigEndian32(head + 20), head[24], head[25]);
}

PngSamples SamplesOf(png_structp png, png_infop info, int colourType, int bitDepth) {
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    const bool hasKey = png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int entries = 0;
        png_get_PLTE(png, info, &palette, &entries);
        std::uint8_t rgb[256 * 3] = {};
        for (int i = 0; i < entries && i < 256; ++i) {
            rgb[3 * i] = palette[i].red;
            rgb[3 * i + 1] = palette[i].green;
            rgb[3 * i + 2] = palette[i].blue;
        }
        return PngSamples(bitDepth, rgb, std::min(entries, 256), alphas, hasKey ? alphaCount : 0);
    }
    const bool keyed = hasKey && key != nullptr;
    return PngSamples(static_cast<PngColour>(colourType), bitDepth, keyed, keyed ? key->gray : std::uint16_t{0},
                      {keyed ? key->red : std::uint16_t{0}, keyed ? key->green : std::uint16_t{0},
                       keyed ? key->blue : std::uint16_t{0}});
}

// One PNG decode in the steps libvips's reader takes too: the header, the buffers the budget
// allows, the rows (top to bottom or pass by pass), the end.
class PngRead {
public:
    // libpng reads the file only once Run starts.
    PngRead(std::FILE* file, RowSink& sink) : sink_(sink), reader_(s_) { s_.File = file; }

    DecodeOutcome Run(Orientation turn) {
        std::string error;
        if (!Header(error) || !Buffers(turn, error)) return DecodeOutcome::Refused(error);
        auto readRows = [this] { interlaced_ ? ReadPasses() : ReadRows(); };
        if (!Guarded(png_, readRows)) return DecodeOutcome::Refused(RefusalOf(s_));
        return End();
    }

private:
    // libpng set up to read only the chunks that decide the pixels, and the header read.
    bool Header(std::string& error) {
        png_ = reader_.Png();
        info_ = reader_.Info();
        if (png_ == nullptr || info_ == nullptr) {
            error = s_.OverBudget ? s_.BudgetError : "not enough memory to read the PNG file";
            return false;
        }
        png_set_user_limits(png_, MaxPictureSide, MaxPictureSide);
        png_set_chunk_malloc_max(png_, ChunkMemoryLimit);
        // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped unread (its CRC still checked).
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        // What libpng calls benign (a bad Adler-32 after whole rows, too much image data) it only warns of.
        png_set_benign_errors(png_, 1);

        auto readInfo = [this] { png_read_info(png_, info_); };
        if (!Guarded(png_, readInfo)) {
            error = RefusalOf(s_);
            return false;
        }
        int bitDepth = 0, colourType = 0, interlace = 0;
        png_get_IHDR(png_, info_, &width_, &height_, &bitDepth, &colourType, &interlace, nullptr, nullptr);
        samples_.emplace(SamplesOf(png_, info_, colourType, bitDepth));
        w_ = static_cast<int>(width_);
        h_ = static_cast<int>(height_);
        storedBytes_ = png_get_rowbytes(png_, info_);
        interlaced_ = interlace != PNG_INTERLACE_NONE;
        bitsPerPixel_ = bitDepth * png_get_channels(png_, info_);
        return true;
    }

    // One stored row and one widened row; an interlaced picture's wanted rows are held as stored or,
    // where that is larger (16 bits a sample), as RGBA.
    bool Buffers(Orientation turn, std::string& error) {
        const std::size_t rgbaBytes = static_cast<std::size_t>(w_) * 4;
        holdStored_ = storedBytes_ <= rgbaBytes;
        if (!share_.Take(storedBytes_ + rgbaBytes, error)) return false;
        stored_.resize(storedBytes_);
        rgba_.resize(rgbaBytes);
        sink_.Begin({w_, h_, turn});
        return !interlaced_ || held_.Hold(sink_, h_, holdStored_ ? storedBytes_ : rgbaBytes, share_, error);
    }

    // Rows stored top to bottom, each widened and handed over as it is read.
    void ReadRows() {
        for (int y = 0; y < h_; ++y) {
            const bool wanted = sink_.Wants(y);
            png_read_row(png_, wanted ? stored_.data() : nullptr, nullptr);
            if (!wanted) continue;
            samples_->Widen(stored_.data(), w_, rgba_.data(), 4);
            sink_.Take(y, rgba_.data());
        }
    }

    // Adam7: each pass's rows as libpng unfilters them, each pixel put where it lies in the picture,
    // as stored or widened; passes without pixels are not in the file. The held rows go to the sink
    // after the last pass.
    void ReadPasses() {
        for (int pass = 0; pass < 7; ++pass) {
            const int columns = static_cast<int>(PNG_PASS_COLS(width_, pass));
            const int rows = static_cast<int>(PNG_PASS_ROWS(height_, pass));
            if (columns == 0 || rows == 0) continue;
            const int firstColumn = static_cast<int>(PNG_PASS_START_COL(pass));
            const int columnShift = static_cast<int>(PNG_PASS_COL_SHIFT(pass));
            for (int r = 0; r < rows; ++r) {
                std::uint8_t* row = held_.Row(static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass)));
                png_read_row(png_, row != nullptr ? stored_.data() : nullptr, nullptr);
                if (row == nullptr) continue;
                if (holdStored_)
                    PlacePassPixels(stored_.data(), columns, row, firstColumn, columnShift, bitsPerPixel_);
                else
                    samples_->Widen(stored_.data(), columns, row + 4 * firstColumn, std::size_t{4} << columnShift);
            }
        }
        held_.Deliver([&](int y, const std::uint8_t* row) {
            if (!holdStored_) return sink_.Take(y, row);
            samples_->Widen(row, w_, rgba_.data(), 4);
            sink_.Take(y, rgba_.data());
        });
    }

    // The chunks after the image data: damage libpng calls an error refuses, but a file that merely
    // ends here (IEND or trailing chunks cut off) has every pixel and is shown.
    DecodeOutcome End() {
        auto readEnd = [this] { png_read_end(png_, info_); };
        if (!Guarded(png_, readEnd) && !(s_.EndOfFile && !s_.OverBudget)) return DecodeOutcome::Refused(RefusalOf(s_));
        if (!sink_.Complete()) return DecodeOutcome::Refused(TruncatedText("rows of the picture were not delivered"));
        return DecodeOutcome::Decoded();
    }

    RowSink& sink_;
    MemoryShare share_;  // the decoder's rows
    PngSession s_;       // outlives the reader, whose memory it counts
    PngReader reader_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;

    png_uint_32 width_ = 0, height_ = 0;
    int w_ = 0, h_ = 0;
    std::optional<PngSamples> samples_;
    std::size_t storedBytes_ = 0;
    bool interlaced_ = false;
    int bitsPerPixel_ = 0;
    bool holdStored_ = false;

    std::vector<std::uint8_t> stored_;
    std::vector<std::uint8_t> rgba_;
    InterlacedRows held_;
};

}  // namespace

bool PngDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    return length >= sizeof Signature && std::memcmp(head, Signature, sizeof Signature) == 0;
}

std::string PngDecoder::HeadProblem(const std::uint8_t* head, std::size_t length) const {
    return HeaderProblem(head, length);
}

DecodeOutcome PngDecoder::DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) {
    std::rewind(file.Stream);
    std::uint8_t head[26] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.Stream);
    std::rewind(file.Stream);
    if (std::string problem = HeaderProblem(head, got); !problem.empty())
        return DecodeOutcome::Refused(std::move(problem));
    return PngRead(file.Stream, sink).Run(turn);
}

}  // namespace qelt::image
