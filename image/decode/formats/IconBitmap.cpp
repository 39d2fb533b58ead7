/*
 * Turns one icon bitmap into RGBA rows and hands them to the sink. The header and palette are read
 * in sequence, which fixes where the colour rows start; from there the place of each colour and
 * mask row is computed and sought directly. The sizes are checked against the file before any row
 * buffer is allocated or the sink begins. Each wanted row is then unpacked by depth, cut by the
 * mask where the depth uses one, and delivered.
 */
#include "image/decode/formats/IconBitmap.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/formats/BmpInfo.h"
#include "image/decode/formats/BmpPixels.h"

#include <vector>

namespace qelt::image::formats {

// Both steps are integer arithmetic, so low alphas lose the most: 100 under alpha 3 gives t = 300,
// premultiplied 429 >> 8 = 1, and comes back as 85. An alpha of 0 would divide by zero, so callers
// handle it themselves.
std::uint8_t PremultipliedAndBack(std::uint8_t value, std::uint8_t alpha) {
    const unsigned t = unsigned{value} * alpha;
    const unsigned premultiplied = (t + (t >> 8) + 0x80) >> 8;
    return static_cast<std::uint8_t>((premultiplied * (0x00FF00FFu / alpha) + 0x8000) >> 16);
}

DecodeOutcome DecodeIconBitmap(FileBytes& in, const IconEntry& entry, Orientation turn, RowSink& sink) {
    BmpInfo info;
    std::string error;
    // A failed Seek leaves `error` empty, so the text for that case is supplied here.
    if (!in.Seek(entry.Offset) || !ReadBmpInfo(in, info, error))
        return DecodeOutcome::Refused(error.empty() ? TruncatedText("the icon's bitmap starts past its end") : error);
    // The depth comes from the entry, not from `info`, because the entry already falls back to the
    // directory's bits when the bitmap header gives 0.
    const int bits = entry.Bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return DecodeOutcome::Refused("an icon bitmap of " + std::to_string(bits) +
                                      " bits a pixel cannot be read; save it as a PNG");
    if (info.Compression != BmpRgb)
        return DecodeOutcome::Refused(
            "a compressed icon bitmap cannot be read; save the icon with uncompressed or PNG pictures");
    if (entry.Width * entry.Height > MaxPicturePixels)
        return DecodeOutcome::Refused(TooManyPixelsText(entry.Width, entry.Height));
    const int width = static_cast<int>(entry.Width);
    const int height = static_cast<int>(entry.Height);

    BmpPalette palette;
    if (bits <= 8) {
        // Zero colours used means a full palette, 16 entries at 4 bits. The cap of 256 matches the
        // entries the palette is filled to below.
        const std::uint32_t count = info.ColoursUsed != 0 ? info.ColoursUsed : 1u << bits;
        if (count > 256)
            return DecodeOutcome::Refused(
                TruncatedText("the icon claims a palette of " + std::to_string(count) + " colours"));
        if (!ReadBmpPalette(in, static_cast<int>(count), info.PaletteEntryBytes(), bits, palette))
            return DecodeOutcome::Refused(TruncatedText("the icon's palette ends early"));
        // Qt's icon reader leaves indices past the palette transparent.
        for (std::size_t i = count; i < 256; ++i)
            for (std::size_t c = 0; c < 4; ++c) palette.Rgba[4 * i + c] = 0;
    }
    // Rows are padded to whole 4-byte units: 17 pixels at 4 bits are 68 bits, (68 + 31) / 32 = 3
    // units, so 12 bytes. The mask row of the same picture takes 4.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    const std::uint64_t maskStride = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const bool masked = bits <= 16;
    const std::uint64_t colourStart = in.Position();
    const std::uint64_t maskStart = colourStart + stride * static_cast<std::uint64_t>(height);
    // The mask counts towards the length only where it is used, so a 24 or 32 bit picture is
    // accepted without one.
    const std::uint64_t end = maskStart + (masked ? maskStride * static_cast<std::uint64_t>(height) : 0);
    if (end > in.Size()) return DecodeOutcome::Refused(TruncatedText("the icon's bitmap ends early"));

    MemoryShare memory;
    const std::uint64_t rgbaBytes = static_cast<std::uint64_t>(width) * 4;
    if (!memory.Take(stride + maskStride + rgbaBytes, error)) return DecodeOutcome::Refused(error);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(stride));
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride));
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(rgbaBytes));
    BmpChannels channels;
    BmpInfo fixed = info;
    // The channels must be set up for the depth the rows are unpacked with, which may differ from
    // the header's own.
    fixed.Bits = bits;
    channels.Set(fixed, fixed.Masks);

    sink.Begin({width, height, turn});
    for (int stored = 0; stored < height; ++stored) {
        const int y = height - 1 - stored;  // icon bitmaps are stored bottom-up
        // Every row is sought by its own offset, so passing one over needs no reading.
        if (!sink.Wants(y)) continue;
        if (!in.Seek(colourStart + stride * static_cast<std::uint64_t>(stored)) ||
            !in.Read(packed.data(), packed.size()))
            return DecodeOutcome::Refused(TruncatedText("the icon's bitmap ends early"));
        if (bits <= 8) {
            IndexedRow(packed.data(), bits, width, palette, rgba.data());
        } else if (bits == 32) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = &packed[4 * static_cast<std::size_t>(x)];
                std::uint8_t* to = &rgba[4 * static_cast<std::size_t>(x)];
                const std::uint8_t a = p[3];
                const std::uint8_t rgb[3] = {p[2], p[1], p[0]};
                // Alpha 0 and 255 are settled here, as PremultipliedAndBack divides by alpha and
                // full alpha changes nothing.
                for (int c = 0; c < 3; ++c) to[c] = a == 255 ? rgb[c] : a == 0 ? 0 : PremultipliedAndBack(rgb[c], a);
                to[3] = a;
            }
        } else {
            channels.Row(packed.data(), bits, width, rgba.data());
        }
        // The mask is stored bottom-up like the colours, so `stored` indexes both. It is applied
        // after unpacking because it overwrites the pixels.
        if (masked) {
            if (!in.Seek(maskStart + maskStride * static_cast<std::uint64_t>(stored)) ||
                !in.Read(mask.data(), mask.size()))
                return DecodeOutcome::Refused(TruncatedText("the icon's mask ends early"));
            for (int x = 0; x < width; ++x)
                if (mask[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8)))
                    for (int c = 0; c < 4; ++c) rgba[4 * static_cast<std::size_t>(x) + static_cast<std::size_t>(c)] = 0;
        }
        sink.Take(y, rgba.data());
    }
    return DecodeOutcome::Decoded();
}

}  // namespace qelt::image::formats
