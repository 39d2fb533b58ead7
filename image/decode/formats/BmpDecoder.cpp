#include "image/decode/formats/BmpDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/formats/BmpCheck.h"
#include "image/decode/formats/BmpInfo.h"
#include "image/decode/formats/BmpPixels.h"
#include "image/decode/formats/BmpRle.h"
#include "image/decode/formats/FileBytes.h"

#include <cstdlib>
#include <vector>

namespace qelt::image::formats {

namespace {

constexpr std::uint64_t FileHeaderBytes = 14;

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

bool BmpDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    if (length < 2 || head[0] != 'B' || head[1] != 'M') return false;
    return length < 18 || IsBmpInfoSize(Le32(head + 14));
}

DecodeOutcome BmpDecoder::DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) {
    FileBytes in(file);
    std::uint8_t header[FileHeaderBytes];
    if (!in.Read(header, sizeof header)) return DecodeOutcome::Refused(TruncatedText("the BMP header ends early"));
    if (header[0] != 'B' || header[1] != 'M') return DecodeOutcome::Refused("not a BMP picture");
    const std::uint32_t dataOffset = Le32(header + 10);

    BmpInfo info;
    std::string error;
    if (!ReadBmpInfo(in, info, error)) return DecodeOutcome::Refused(error);
    const std::int64_t height = std::llabs(info.Height);
    if (error = BmpKindProblem(info, height); !error.empty()) return DecodeOutcome::Refused(error);
    const int width = static_cast<int>(info.Width);
    const int rows = static_cast<int>(height);
    const int bits = info.Bits;

    // A 40-byte header (and OS/2's) keeps the bit fields' three masks just after it.
    std::uint32_t masks[4] = {info.Masks[0], info.Masks[1], info.Masks[2], info.Masks[3]};
    if (info.Compression == BmpBitfields && !info.MasksInHeader) {
        std::uint8_t m[12];
        if (!in.Read(m, sizeof m)) return DecodeOutcome::Refused(TruncatedText("the BMP's colour masks are missing"));
        for (int i = 0; i < 3; ++i) masks[i] = Le32(m + 4 * i);
    }
    BmpChannels channels;
    if (bits > 8 && !channels.Set(info, masks)) return DecodeOutcome::Refused(TruncatedText("a BMP colour mask covers every bit"));

    BmpPalette palette;
    if (bits <= 8) {
        const std::uint32_t count = info.ColoursUsed != 0 ? info.ColoursUsed : 1u << bits;
        if (count > 256) return DecodeOutcome::Refused(TruncatedText("the BMP claims a palette of " + std::to_string(count) + " colours"));
        // Where the pixels start inside the palette the file says, the palette is cut there.
        const int entry = info.PaletteEntryBytes();
        std::uint64_t entries = count;
        if (dataOffset > in.Position()) entries = std::min<std::uint64_t>(entries, (dataOffset - in.Position()) / entry);
        if (!ReadBmpPalette(in, static_cast<int>(entries), entry, bits, palette))
            return DecodeOutcome::Refused(TruncatedText("the BMP's palette ends early"));
    }
    // An offset that points back into the headers is wrong; the pixels then follow them, as Qt reads them.
    if (dataOffset > in.Position() && !in.Seek(dataOffset))
        return DecodeOutcome::Refused(TruncatedText("the BMP's pixels start past its end"));

    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    const bool compressed = info.Compression == BmpRle8 || info.Compression == BmpRle4;
    if (!compressed && in.Left() / stride < static_cast<std::uint64_t>(rows))
        return DecodeOutcome::Refused(TruncatedText("the BMP holds " + std::to_string(in.Left() / stride) + " of its " +
                                     std::to_string(rows) + " rows"));

    // Two bytes set at most 255 pixels, so run-length data shorter than that cannot fill the
    // picture: refused before the rows are allocated, as a claim too large for its file.
    if (compressed && in.Left() / 2 < (static_cast<std::uint64_t>(width) + 254) / 255 * static_cast<std::uint64_t>(rows))
        return DecodeOutcome::Refused(TruncatedText("its run-length data is too short to fill " + PictureSizeText(width, rows) +
                                     ", which would leave pixels undefined"));

    MemoryShare memory;
    const std::uint64_t rgbaBytes = static_cast<std::uint64_t>(width) * 4;
    // One stored row (an index a pixel for run-length data) and its RGBA copy.
    if (!memory.Take((compressed ? static_cast<std::uint64_t>(width) : stride) + rgbaBytes, error)) return DecodeOutcome::Refused(error);
    std::vector<std::uint8_t> packed(compressed ? static_cast<std::size_t>(width) : static_cast<std::size_t>(stride));
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(rgbaBytes));

    const bool bottomUp = info.Height > 0;
    const auto shown = [&](int storedRow) { return bottomUp ? rows - 1 - storedRow : storedRow; };
    sink.Begin({width, rows, turn});
    if (compressed) {
        const RleRow deliver = [&](int storedRow, const std::uint8_t* indices) {
            const int y = shown(storedRow);
            if (!sink.Wants(y)) return;
            IndexedRow(indices, 8, width, palette, rgba.data());
            sink.Take(y, rgba.data());
        };
        if (!UnpackBmpRle(in, info.Compression == BmpRle8 ? 8 : 4, width, rows, packed.data(), deliver, error))
            return DecodeOutcome::Refused(error);
    } else {
        for (int stored = 0; stored < rows; ++stored) {
            const int y = shown(stored);
            if (!sink.Wants(y)) {
                if (!in.Skip(stride)) return DecodeOutcome::Refused(TruncatedText("the BMP's rows end early"));
                continue;
            }
            if (!in.Read(packed.data(), packed.size())) return DecodeOutcome::Refused(TruncatedText("the BMP's rows end early"));
            if (bits <= 8)
                IndexedRow(packed.data(), bits, width, palette, rgba.data());
            else
                channels.Row(packed.data(), bits, width, rgba.data());
            sink.Take(y, rgba.data());
        }
    }
    return DecodeOutcome::Decoded();
}

}  // namespace qelt::image::formats
