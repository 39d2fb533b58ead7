/*
 * Samples the preview raster at one pixel per display dot and packs the dots into page bytes, then
 * prints such bytes as hex text. Digitize fills indices 1 to 1024 of the buffer. Both text
 * builders read just that range, so the buffer must be filled before either is called.
 */
#include "image/preview/Digitizer.h"

#include "support/HexText.h"

#include <array>

namespace qelt::image {

using protocol::DisplayHeight;
using protocol::DisplayWidth;

void Digitize(const Preview& preview, bool inverse, DisplayBuffer& buffer) {
    // The same pixel ColourAt(x, y) would read, found once per column and row instead of per dot.
    // A coordinate off the raster would read the background, as ColourAt does.
    constexpr std::int64_t Off = -1;
    std::array<std::int64_t, DisplayWidth> columns{};
    std::array<std::int64_t, DisplayHeight> rows{};
    for (int x = 0; x < DisplayWidth; ++x) {
        const std::int64_t c = Preview::PixelColumnOf(x);
        columns[x] = (c >= 0 && c < Preview::PixelWidth) ? c : Off;
    }
    for (int y = 0; y < DisplayHeight; ++y) {
        const std::int64_t r = Preview::PixelRowOf(y);
        // Holds the offset of the row's first pixel, not its number, so adding a column gives the
        // index.
        rows[y] = (r >= 0 && r < Preview::PixelHeight) ? r * Preview::PixelWidth : Off;
    }

    const Colour* pixels = preview.Pixels().data();
    const Colour background = preview.BackColor();
    std::size_t n = 1;
    for (int top = 0; top < DisplayHeight; top += 8) {
        for (int x = 0; x < DisplayWidth; ++x) {
            std::uint8_t value = 0;
            for (int k = 0; k < 8; ++k) {
                const std::int64_t row = rows[top + k];
                const Colour c = (row == Off || columns[x] == Off) ? background : pixels[row + columns[x]];
                // Colours compare as whole numbers, with blue weighing most: pure red is 255 and
                // counts as dark, pure blue is 16711680 and does not. Exactly 10000 sets no dot in
                // either mode.
                if (inverse ? c > Threshold : c < Threshold) value |= static_cast<std::uint8_t>(1u << k);
            }
            buffer[n++] = value;
        }
    }
}

std::string BuildHexView(const DisplayBuffer& buffer) {
    std::string text;
    text.reserve(2 * ImageBytes);
    for (int i = 1; i <= ImageBytes; ++i) support::AppendHexByte(text, buffer[i]);
    return text;
}

std::string BuildListing(const DisplayBuffer& buffer) {
    constexpr int BytesPerLine = 32;
    std::string text;
    // 11 characters of lead, 5 a byte and CR LF make 173 a line.
    text.reserve(ImageBytes / BytesPerLine * (11 + 5 * BytesPerLine + 2));
    for (int i = 1; i <= ImageBytes; i += BytesPerLine) {
        text += "        DB ";
        for (int j = 0; j < BytesPerLine; ++j) {
            text += ",0x";
            support::AppendHexByte(text, buffer[i + j]);
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace qelt::image
