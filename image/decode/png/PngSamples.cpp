/*
 * Turns rows of unfiltered PNG samples into 8-bit RGBA pixels. The constructors do what can be
 * done once: for palettes, and for grey of at most 8 bits, they fill a table with the RGBA of each
 * sample value, transparency included. Widen looks such samples up in that table and works the
 * other kinds out pixel by pixel, comparing grey and RGB samples with the stored key. It changes
 * no member, so one object serves many rows, in whatever order they come.
 */
#include "image/decode/png/PngSamples.h"

#include <cstring>

namespace qelt::image {

namespace {

// Qt keeps 16-bit pictures at 16 bits and rounds when it converts them to 8: x / 257 to nearest.
constexpr std::uint8_t Round16(std::uint16_t x) {
    // Working in `unsigned` keeps x + 128 from wrapping at 16 bits, and taking off half >> 8 makes
    // the shift divide by 257 instead of 256. 128 gives (256 - 1) >> 8 = 0, 129 gives (257 - 1) >>
    // 8 = 1 and 65535 gives (65663 - 256) >> 8 = 255.
    const unsigned half = x + 128u;
    return static_cast<std::uint8_t>((half - (half >> 8)) >> 8);
}

// PNG stores 16-bit samples high byte first; building the value from bytes gives the same result
// on any machine.
std::uint16_t Sample16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void Put(std::uint8_t* out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

}  // namespace

PngSamples::PngSamples(PngColour colour, int bitDepth, bool key, std::uint16_t keyGrey,
                       std::array<std::uint16_t, 3> keyRgb)
    : colour_(colour), bitDepth_(bitDepth), key_(key), keyGrey_(keyGrey), keyRgb_(keyRgb) {
    // For 16-bit grey and the colour kinds the table stays zeroed, and Widen does not look at it.
    if (colour != PngColour::Grey || bitDepth > 8) return;
    const int levels = 1 << bitDepth;
    for (int v = 0; v < levels; ++v) {
        // For depths 1, 2, 4 and 8, levels - 1 divides 255 exactly, so nothing is lost: 2 bits
        // give 0, 85, 170 and 255.
        const auto c = static_cast<std::uint8_t>(v * 255 / (levels - 1));
        table_[static_cast<std::size_t>(v)] = {c, c, c, 255};
    }
    if (!key) return;
    // Above 1 bit, a key outside the depth's range, such as 9 at 2 bits, can match no sample and
    // is dropped by the test against `levels`.
    if (bitDepth == 1) {
        // Qt reads 1-bit grey as two colours and clears the alpha of black for a key of 0, of white
        // for any other key, keeping that colour.
        if (keyGrey == 0)
            table_[0] = {0, 0, 0, 0};
        else
            table_[1] = {255, 255, 255, 0};
    } else if (keyGrey < levels) {
        // Other grey of 8 bits or fewer reads as a colour table, the key's entry transparent black.
        table_[keyGrey] = {0, 0, 0, 0};
    }
}

PngSamples::PngSamples(int bitDepth, const std::uint8_t* rgb, int entries, const std::uint8_t* alpha, int alphas)
    : colour_(PngColour::Palette), bitDepth_(bitDepth) {
    // Colours without an alpha of their own are opaque, and alphas beyond the last colour are not
    // read.
    for (int i = 0; i < entries && i < 256; ++i) {
        const std::uint8_t* c = rgb + 3 * i;
        table_[static_cast<std::size_t>(i)] = {c[0], c[1], c[2], i < alphas ? alpha[i] : std::uint8_t{255}};
    }
    // Indices past the palette: Qt sets them to 0, except in 1-bit pictures, whose second colour
    // it makes opaque white when the palette has only one.
    if (entries <= 0) return;
    // The copy of entry 0 takes its alpha along: with three colours at 2 bits, index 3 shows just
    // as index 0 does, transparent if that is.
    const std::array<std::uint8_t, 4> past =
        bitDepth == 1 ? std::array<std::uint8_t, 4>{255, 255, 255, 255} : table_[0];
    for (int i = entries; i < 256; ++i) table_[static_cast<std::size_t>(i)] = past;
}

void PngSamples::Widen(const std::uint8_t* stored, int count, std::uint8_t* rgba, std::size_t step) const {
    const bool indexed = colour_ == PngColour::Palette || (colour_ == PngColour::Grey && bitDepth_ <= 8);
    if (indexed) {
        if (bitDepth_ == 8) {
            for (int x = 0; x < count; ++x, rgba += step) std::memcpy(rgba, table_[stored[x]].data(), 4);
            return;
        }
        // Packed samples, the first in the high bits of each byte.
        const unsigned mask = (1u << bitDepth_) - 1;
        // At 2 bits the shift runs 6, 4, 2, 0 and then goes negative, which moves on to the next
        // byte. Counting pixels, not bytes, leaves the padding bits at the end of a row unread.
        int shift = 8 - bitDepth_;
        for (int x = 0; x < count; ++x, rgba += step) {
            std::memcpy(rgba, table_[(*stored >> shift) & mask].data(), 4);
            shift -= bitDepth_;
            if (shift < 0) {
                shift = 8 - bitDepth_;
                ++stored;
            }
        }
        return;
    }
    const bool wide = bitDepth_ == 16;
    switch (colour_) {
        case PngColour::Grey:  // 16 bits: 8 and fewer are indexed
            for (int x = 0; x < count; ++x, rgba += step, stored += 2) {
                // The key is compared with the full 16 bits, before rounding: 256 and 257 both
                // become 1, but only the one equal to the key turns transparent.
                const std::uint16_t v = Sample16(stored);
                const std::uint8_t c = Round16(v);
                Put(rgba, c, c, c, key_ && v == keyGrey_ ? 0 : 255);
            }
            break;
        case PngColour::GreyAlpha:
            for (int x = 0; x < count; ++x, rgba += step) {
                if (wide) {
                    const std::uint8_t c = Round16(Sample16(stored));
                    Put(rgba, c, c, c, Round16(Sample16(stored + 2)));
                    stored += 4;
                } else {
                    Put(rgba, stored[0], stored[0], stored[0], stored[1]);
                    stored += 2;
                }
            }
            break;
        case PngColour::Rgb:
            if (!wide && !key_) {
                for (int x = 0; x < count; ++x, rgba += step, stored += 3)
                    Put(rgba, stored[0], stored[1], stored[2], 255);
                break;
            }
            for (int x = 0; x < count; ++x, rgba += step) {
                if (wide) {
                    const std::uint16_t r = Sample16(stored), g = Sample16(stored + 2), b = Sample16(stored + 4);
                    const bool clear = key_ && r == keyRgb_[0] && g == keyRgb_[1] && b == keyRgb_[2];
                    Put(rgba, Round16(r), Round16(g), Round16(b), clear ? 0 : 255);
                    stored += 6;
                } else {
                    // The key keeps its 16 bits here, so one with a component above 255 matches no
                    // 8-bit pixel.
                    const bool clear =
                        key_ && stored[0] == keyRgb_[0] && stored[1] == keyRgb_[1] && stored[2] == keyRgb_[2];
                    Put(rgba, stored[0], stored[1], stored[2], clear ? 0 : 255);
                    stored += 3;
                }
            }
            break;
        case PngColour::Rgba:
            // Stored and wanted bytes agree here, so the row is copied in one go; a larger step
            // needs the loop below, which leaves the bytes between pixels untouched.
            if (!wide && step == 4) {
                std::memcpy(rgba, stored, static_cast<std::size_t>(count) * 4);
                break;
            }
            for (int x = 0; x < count; ++x, rgba += step) {
                if (wide) {
                    Put(rgba, Round16(Sample16(stored)), Round16(Sample16(stored + 2)), Round16(Sample16(stored + 4)),
                        Round16(Sample16(stored + 6)));
                    stored += 8;
                } else {
                    std::memcpy(rgba, stored, 4);
                    stored += 4;
                }
            }
            break;
        // Palettes have already returned from the indexed branch above.
        case PngColour::Palette:
            break;
    }
}

}  // namespace qelt::image
