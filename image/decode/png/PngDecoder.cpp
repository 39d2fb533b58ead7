#include "image/decode/png/PngDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/png/InterlacedRows.h"
#include "image/decode/png/PngReader.h"
#include "image/decode/png/PngSamples.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qelt::image {

namespace {

constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng's own default limit a side, kept: libpng spends tens of nanoseconds on every row however
// narrow, so a 300 KB file of 1 x 120000000 pixels would take five seconds. Qt's reader keeps the
// same limit.
constexpr png_uint_32 MaxSide = PNG_USER_WIDTH_MAX;

// The most sample bytes a PNG's rows may inflate to. Inflating is the one cost no row skipping
// saves, about 2 ns a byte: 960 MB of 16-bit RGBA rows in a 1 MB file took two seconds. 8-bit RGBA
// at the pixel limit stays below it.
constexpr std::uint64_t MaxInflatedBytes = std::uint64_t{512} << 20;

// Chunks other than the image's own are passed over unread, so a chunk libpng would still keep
// (none, as set up here) stays small.
constexpr png_alloc_size_t ChunkMemoryLimit = 64 << 10;

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The header's claimed size, refused before libpng allocates anything for it; empty when it passes
// (or when the file is not laid out as a PNG, which libpng then says).
std::string SizeProblem(std::FILE* file) {
    std::uint8_t head[26] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    if (got < sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0) return {};
    const std::uint32_t width = BigEndian32(head + 16), height = BigEndian32(head + 20);
    if (width == 0 || height == 0) return "the picture claims a size of " + PictureSizeText(width, height);
    if (std::uint64_t{width} * height > static_cast<std::uint64_t>(MaxPicturePixels)) return TooManyPixelsText(width, height);
    if (width > MaxSide || height > MaxSide)
        return "the picture is " + PictureSizeText(width, height) + ", more than the " + std::to_string(MaxSide) +
               " pixels a side that a PNG may have to be opened";
    const unsigned depth = head[24];
    const unsigned channels = head[25] == 2 ? 3 : head[25] == 4 ? 2 : head[25] == 6 ? 4 : 1;
    const std::uint64_t rowBytes = (std::uint64_t{width} * channels * depth + 7) / 8 + 1;  // and its filter byte
    if (rowBytes * height > MaxInflatedBytes)
        return "the picture's rows hold " + std::to_string((rowBytes * height + (1 << 20) - 1) >> 20) +
               " MB of samples, more than the " + std::to_string(MaxInflatedBytes >> 20) +
               " MB a PNG may hold to be shown without a long wait; saved with 8 bits a sample it opens";
    return {};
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

}  // namespace

bool PngDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    return length >= sizeof Signature && std::memcmp(head, Signature, sizeof Signature) == 0;
}

DecodeOutcome PngDecoder::DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) {
    std::rewind(file.Stream);
    if (std::string problem = SizeProblem(file.Stream); !problem.empty()) return DecodeOutcome::Refused(std::move(problem));

    MemoryShare share;  // the decoder's rows
    PngSession s;
    s.File = file.Stream;
    PngReader reader(s);
    png_structp png = reader.Png();
    png_infop info = reader.Info();
    if (png == nullptr || info == nullptr)
        return DecodeOutcome::Refused(s.OverBudget ? s.BudgetError : "not enough memory to read the PNG file");
    png_set_user_limits(png, MaxSide, MaxSide);
    png_set_chunk_malloc_max(png, ChunkMemoryLimit);
    // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped unread (its CRC still checked).
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // What libpng calls benign (a bad Adler-32 after whole rows, too much image data) it only warns of.
    png_set_benign_errors(png, 1);

    auto readInfo = [&] { png_read_info(png, info); };
    if (!Guarded(png, readInfo)) return DecodeOutcome::Refused(RefusalOf(s));
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    const PngSamples samples = SamplesOf(png, info, colourType, bitDepth);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const std::size_t storedBytes = png_get_rowbytes(png, info);
    const bool interlaced = interlace != PNG_INTERLACE_NONE;
    const int bitsPerPixel = bitDepth * png_get_channels(png, info);

    // One stored row and one widened row; an interlaced picture's wanted rows are held as stored or,
    // where that is larger (16 bits a sample), as RGBA.
    const std::size_t rgbaBytes = static_cast<std::size_t>(w) * 4;
    const bool holdStored = storedBytes <= rgbaBytes;
    std::string error;
    if (!share.Take(storedBytes + rgbaBytes, error)) return DecodeOutcome::Refused(error);
    std::vector<std::uint8_t> stored(storedBytes);
    std::vector<std::uint8_t> rgba(rgbaBytes);
    sink.Begin({w, h, turn});
    InterlacedRows held;
    if (interlaced && !held.Hold(sink, h, holdStored ? storedBytes : rgbaBytes, share, error))
        return DecodeOutcome::Refused(error);

    auto readRows = [&] {
        if (!interlaced) {
            for (int y = 0; y < h; ++y) {
                const bool wanted = sink.Wants(y);
                png_read_row(png, wanted ? stored.data() : nullptr, nullptr);
                if (!wanted) continue;
                samples.Widen(stored.data(), w, rgba.data(), 4);
                sink.Take(y, rgba.data());
            }
            return;
        }
        // Adam7: each pass's rows as libpng unfilters them, each pixel put where it lies in the
        // picture, as stored or widened; passes without pixels are not in the file.
        for (int pass = 0; pass < 7; ++pass) {
            const int columns = static_cast<int>(PNG_PASS_COLS(width, pass));
            const int rows = static_cast<int>(PNG_PASS_ROWS(height, pass));
            if (columns == 0 || rows == 0) continue;
            const int firstColumn = static_cast<int>(PNG_PASS_START_COL(pass));
            const int columnShift = static_cast<int>(PNG_PASS_COL_SHIFT(pass));
            for (int r = 0; r < rows; ++r) {
                std::uint8_t* row = held.Row(static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass)));
                png_read_row(png, row != nullptr ? stored.data() : nullptr, nullptr);
                if (row == nullptr) continue;
                if (holdStored)
                    PlacePassPixels(stored.data(), columns, row, firstColumn, columnShift, bitsPerPixel);
                else
                    samples.Widen(stored.data(), columns, row + 4 * firstColumn, std::size_t{4} << columnShift);
            }
        }
        held.Deliver([&](int y, const std::uint8_t* row) {
            if (!holdStored) return sink.Take(y, row);
            samples.Widen(row, w, rgba.data(), 4);
            sink.Take(y, rgba.data());
        });
    };
    if (!Guarded(png, readRows)) return DecodeOutcome::Refused(RefusalOf(s));

    // The chunks after the image data: damage libpng calls an error refuses, but a file that merely
    // ends here (IEND or trailing chunks cut off) has every pixel and is shown.
    auto readEnd = [&] { png_read_end(png, info); };
    if (!Guarded(png, readEnd) && !(s.EndOfFile && !s.OverBudget)) return DecodeOutcome::Refused(RefusalOf(s));
    if (!sink.Complete()) return DecodeOutcome::Refused(TruncatedText("rows of the picture were not delivered"));
    return DecodeOutcome::Decoded();
}

}  // namespace qelt::image
