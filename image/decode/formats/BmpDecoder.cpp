#include "image/decode/formats/BmpDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/formats/BmpCheck.h"
#include "image/decode/formats/BmpInfo.h"
#include "image/decode/formats/BmpPixels.h"
#include "image/decode/formats/BmpRle.h"
#include "image/decode/formats/FileBytes.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace qelt::image::formats {

namespace {

constexpr std::uint64_t FileHeaderBytes = 14;

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The file header and the info header, read and checked; `dataOffset` is where the file says the
// pixels start.
bool ReadHeaders(FileBytes& in, BmpInfo& info, std::uint32_t& dataOffset, std::string& error) {
    std::uint8_t header[FileHeaderBytes];
    if (!in.Read(header, sizeof header)) {
        error = TruncatedText("the BMP header ends early");
        return false;
    }
    if (header[0] != 'B' || header[1] != 'M') {
        error = "not a BMP picture";
        return false;
    }
    dataOffset = Le32(header + 10);
    if (!ReadBmpInfo(in, info, error)) return false;
    error = BmpKindProblem(info, std::llabs(info.Height));
    return error.empty();
}

// The bit fields of pixels above 8 bits. A 40-byte header (and OS/2's) keeps the three masks just
// after it.
bool ReadChannels(FileBytes& in, const BmpInfo& info, BmpChannels& channels, std::string& error) {
    std::uint32_t masks[4] = {info.Masks[0], info.Masks[1], info.Masks[2], info.Masks[3]};
    if (info.Compression == BmpBitfields && !info.MasksInHeader) {
        std::uint8_t m[12];
        if (!in.Read(m, sizeof m)) {
            error = TruncatedText("the BMP's colour masks are missing");
            return false;
        }
        for (int i = 0; i < 3; ++i) masks[i] = Le32(m + 4 * i);
    }
    if (info.Bits > 8 && !channels.Set(info, masks)) {
        error = TruncatedText("a BMP colour mask covers every bit");
        return false;
    }
    return true;
}

// The colours of pixels of 8 bits or fewer. Where the pixels start inside the palette the file
// says, the palette is cut there.
bool ReadPalette(FileBytes& in, const BmpInfo& info, std::uint32_t dataOffset, BmpPalette& palette,
                 std::string& error) {
    if (info.Bits > 8) return true;
    const std::uint32_t count = info.ColoursUsed != 0 ? info.ColoursUsed : 1u << info.Bits;
    if (count > 256) {
        error = TruncatedText("the BMP claims a palette of " + std::to_string(count) + " colours");
        return false;
    }
    const int entry = info.PaletteEntryBytes();
    std::uint64_t entries = count;
    if (dataOffset > in.Position()) entries = std::min<std::uint64_t>(entries, (dataOffset - in.Position()) / entry);
    if (!ReadBmpPalette(in, static_cast<int>(entries), entry, info.Bits, palette)) {
        error = TruncatedText("the BMP's palette ends early");
        return false;
    }
    return true;
}

bool IsRunLength(const BmpInfo& info) { return info.Compression == BmpRle8 || info.Compression == BmpRle4; }
std::uint64_t StrideOf(const BmpInfo& info) {
    return (static_cast<std::uint64_t>(info.Width) * info.Bits + 31) / 32 * 4;
}

// The reader moved to the pixels, and the file checked to hold as many as the header claims before
// any row is allocated.
bool FindPixels(FileBytes& in, const BmpInfo& info, std::uint32_t dataOffset, std::string& error) {
    // An offset that points back into the headers is wrong; the pixels then follow them, as Qt reads them.
    if (dataOffset > in.Position() && !in.Seek(dataOffset)) {
        error = TruncatedText("the BMP's pixels start past its end");
        return false;
    }
    const int width = static_cast<int>(info.Width);
    const int rows = static_cast<int>(std::llabs(info.Height));
    const std::uint64_t stride = StrideOf(info);
    if (!IsRunLength(info) && in.Left() / stride < static_cast<std::uint64_t>(rows)) {
        error = TruncatedText("the BMP holds " + std::to_string(in.Left() / stride) + " of its " +
                              std::to_string(rows) + " rows");
        return false;
    }
    // Two bytes set at most 255 pixels, so run-length data shorter than that cannot fill the
    // picture: refused as a claim too large for its file.
    if (IsRunLength(info) &&
        in.Left() / 2 < (static_cast<std::uint64_t>(width) + 254) / 255 * static_cast<std::uint64_t>(rows)) {
        error = TruncatedText("its run-length data is too short to fill " + PictureSizeText(width, rows) +
                              ", which would leave pixels undefined");
        return false;
    }
    return true;
}

// The pixels, read row by row into `packed` (a stored row, or an index a pixel for run-length data)
// and handed over through `rgba`; rows the sink does not want are skipped where they are stored as
// they are.
bool ReadRows(FileBytes& in, const BmpInfo& info, const BmpChannels& channels, const BmpPalette& palette,
              std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& rgba, RowSink& sink, std::string& error) {
    const int width = static_cast<int>(info.Width);
    const int rows = static_cast<int>(std::llabs(info.Height));
    const bool bottomUp = info.Height > 0;
    const auto shown = [&](int storedRow) { return bottomUp ? rows - 1 - storedRow : storedRow; };
    if (IsRunLength(info)) {
        const RleRow deliver = [&](int storedRow, const std::uint8_t* indices) {
            const int y = shown(storedRow);
            if (!sink.Wants(y)) return;
            IndexedRow(indices, 8, width, palette, rgba.data());
            sink.Take(y, rgba.data());
        };
        return UnpackBmpRle(in, info.Compression == BmpRle8 ? 8 : 4, width, rows, packed.data(), deliver, error);
    }
    const std::uint64_t stride = StrideOf(info);
    for (int stored = 0; stored < rows; ++stored) {
        const int y = shown(stored);
        const bool wanted = sink.Wants(y);
        if (wanted ? !in.Read(packed.data(), packed.size()) : !in.Skip(stride)) {
            error = TruncatedText("the BMP's rows end early");
            return false;
        }
        if (!wanted) continue;
        if (info.Bits <= 8)
            IndexedRow(packed.data(), info.Bits, width, palette, rgba.data());
        else
            channels.Row(packed.data(), info.Bits, width, rgba.data());
        sink.Take(y, rgba.data());
    }
    return true;
}

}  // namespace

bool BmpDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    if (length < 2 || head[0] != 'B' || head[1] != 'M') return false;
    return length < 18 || IsBmpInfoSize(Le32(head + 14));
}

DecodeOutcome BmpDecoder::DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) {
    FileBytes in(file);
    BmpInfo info;
    std::uint32_t dataOffset = 0;
    BmpChannels channels;
    BmpPalette palette;
    std::string error;
    if (!ReadHeaders(in, info, dataOffset, error) || !ReadChannels(in, info, channels, error) ||
        !ReadPalette(in, info, dataOffset, palette, error) || !FindPixels(in, info, dataOffset, error))
        return DecodeOutcome::Refused(error);

    MemoryShare memory;
    const int width = static_cast<int>(info.Width);
    const std::uint64_t rgbaBytes = static_cast<std::uint64_t>(width) * 4;
    const std::uint64_t packedBytes = IsRunLength(info) ? static_cast<std::uint64_t>(width) : StrideOf(info);
    // One stored row (an index a pixel for run-length data) and its RGBA copy.
    if (!memory.Take(packedBytes + rgbaBytes, error)) return DecodeOutcome::Refused(error);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(packedBytes));
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(rgbaBytes));

    sink.Begin({width, static_cast<int>(std::llabs(info.Height)), turn});
    if (!ReadRows(in, info, channels, palette, packed, rgba, sink, error)) return DecodeOutcome::Refused(error);
    return DecodeOutcome::Decoded();
}

}  // namespace qelt::image::formats
