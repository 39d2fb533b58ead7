/*
 * Turns one row of TIFF samples into four bytes a pixel: red, green, blue and straight alpha.
 * ColourRow picks a loop by the row's Kind: one-bit, grey and indexed rows come out opaque, while
 * the two RGB loops also look at Alpha to decide whether a pixel is premultiplied, divided by its
 * alpha or left as it is. Nothing is kept between calls, so rows may come in any order. The caller
 * provides room for 4 * width output bytes.
 */
#include "image/decode/tiff/TiffColours.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace qelt::image::tiff {

#if defined(__SSE2__)
namespace {

// 1 / alpha as Qt's premultiplied conversions take it: the processor's estimate, one Newton step on.
__m128 Reciprocal(unsigned alpha) {
    // Alpha must not be 0: the estimate would be infinite and the step after it would give NaN, so
    // both callers return before they get here.
    const __m128 a = _mm_set_ss(static_cast<float>(alpha));
    const __m128 estimate = _mm_rcp_ss(a);
    return _mm_sub_ss(_mm_add_ss(estimate, estimate), _mm_mul_ss(estimate, _mm_mul_ss(estimate, a)));
}

}  // namespace
#endif

std::uint8_t Premultiply8(std::uint8_t value, std::uint8_t alpha) {
    // Adding 127 before the division rounds to the nearest: 200 at alpha 128 is 25600, and 25727 /
    // 255 gives 100.
    return static_cast<std::uint8_t>((static_cast<unsigned>(value) * alpha + 127) / 255);
}

void Unpremultiply8(std::uint8_t* rgba) {
    const unsigned alpha = rgba[3];
    if (alpha == 255) return;
    // At alpha 0 there is no colour left to recover, and the division has no answer.
    if (alpha == 0) {
        rgba[0] = rgba[1] = rgba[2] = 0;
        return;
    }
#if defined(__SSE2__)
    const __m128 inverse = _mm_mul_ss(Reciprocal(alpha), _mm_set_ss(255.0f));
    for (int c = 0; c < 3; ++c) {
        // Rounded half to even, then packed to 16 bits unsigned and to 8 bits from signed 16 bits.
        const int v = _mm_cvtss_si32(_mm_mul_ss(_mm_set_ss(static_cast<float>(rgba[c])), inverse));
        // At alpha 1 a colour of 100 gives about 25500 and saturates to 255, but 200 gives about
        // 51000, which is negative as signed 16 bits and so becomes 0.
        const int packed = std::clamp(v, 0, 65535);
        rgba[c] = static_cast<std::uint8_t>(packed > 32767 ? 0 : std::min(packed, 255));
    }
#else
    for (int c = 0; c < 3; ++c)
        rgba[c] = static_cast<std::uint8_t>(std::min(255u, (rgba[c] * 255u + alpha / 2) / alpha));
#endif
}

void Unpremultiply16(std::uint16_t* rgba) {
    const unsigned alpha = rgba[3];
    if (alpha == 0xFFFF) return;
    if (alpha == 0) {
        rgba[0] = rgba[1] = rgba[2] = 0;
        return;
    }
#if defined(__SSE2__)
    const __m128 inverse = Reciprocal(alpha);
    // Here the colour is scaled to 65535 first and then divided, the order Qt takes at 16 bits.
    for (int c = 0; c < 3; ++c) {
        const __m128 scaled = _mm_mul_ss(_mm_set_ss(static_cast<float>(rgba[c])), _mm_set_ss(65535.0f));
        // A colour slightly brighter than its alpha passes 65535, as 1001 over 1000 gives about
        // 65600; the clamp keeps the cast from wrapping it to a dark value.
        rgba[c] = static_cast<std::uint16_t>(std::clamp(_mm_cvtss_si32(_mm_mul_ss(scaled, inverse)), 0, 65535));
    }
#else
    // The largest sum, 65535 * 65535 + 32767, still fits in 32 unsigned bits.
    for (int c = 0; c < 3; ++c)
        rgba[c] = static_cast<std::uint16_t>(std::min(65535u, (rgba[c] * 65535u + alpha / 2) / alpha));
#endif
}

namespace {

void Put(std::uint8_t* rgba, unsigned r, unsigned g, unsigned b, unsigned a) {
    rgba[0] = static_cast<std::uint8_t>(r);
    rgba[1] = static_cast<std::uint8_t>(g);
    rgba[2] = static_cast<std::uint8_t>(b);
    rgba[3] = static_cast<std::uint8_t>(a);
}

void Rgb8(const RowColours& colours, const std::uint8_t* s, std::uint32_t width, std::uint8_t* out) {
    const std::size_t step = static_cast<std::size_t>(colours.Samples);
    for (std::uint32_t x = 0; x < width; ++x, s += step, out += 4) {
        if (colours.Alpha == AlphaKind::None) {
            Put(out, s[0], s[1], s[2], 255);
            continue;
        }
        const std::uint8_t a = s[3];
        // The round trip loses precision: 100 at alpha 10 becomes 4 here and comes back as 102.
        if (colours.Alpha == AlphaKind::Unassociated)
            Put(out, Premultiply8(s[0], a), Premultiply8(s[1], a), Premultiply8(s[2], a), a);
        else
            Put(out, s[0], s[1], s[2], a);
        if (colours.Alpha != AlphaKind::Straight) Unpremultiply8(out);
    }
}

void Rgb16(const RowColours& colours, const std::uint8_t* bytes, std::uint32_t width, std::uint8_t* out) {
    const std::size_t step = static_cast<std::size_t>(colours.Samples);
    for (std::uint32_t x = 0; x < width; ++x, bytes += 2 * step, out += 4) {
        // The preset fourth value makes a pixel without alpha opaque, since only three samples are
        // then copied in.
        std::uint16_t s[4] = {0, 0, 0, 0xFFFF};
        std::memcpy(s, bytes, 2 * (colours.Alpha == AlphaKind::None ? 3 : 4));
        // Made straight at 16 bits first, then narrowed.
        if (colours.Alpha == AlphaKind::Premultiplied && s[3] != 0xFFFF) Unpremultiply16(s);
        Put(out, Narrow16(s[0]), Narrow16(s[1]), Narrow16(s[2]), Narrow16(s[3]));
    }
}

}  // namespace

void ColourRow(const RowColours& colours, const std::uint8_t* samples, std::uint32_t width, std::uint8_t* rgba) {
    switch (colours.Kind) {
        case SampleColours::BlackOnWhite1:
        case SampleColours::WhiteOnBlack1: {
            const unsigned one = colours.Kind == SampleColours::WhiteOnBlack1 ? 255 : 0;
            for (std::uint32_t x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                const unsigned v = ((samples[x / 8] >> (7 - x % 8)) & 1) != 0 ? one : 255 - one;
                Put(rgba + 4 * x, v, v, v, 255);
            }
            return;
        }
        case SampleColours::Grey8:
            for (std::uint32_t x = 0; x < width; ++x) Put(rgba + 4 * x, samples[x], samples[x], samples[x], 255);
            return;
        case SampleColours::Grey16:
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint16_t v;
                std::memcpy(&v, samples + 2 * x, 2);
                const std::uint8_t g = Narrow16(v);
                Put(rgba + 4 * x, g, g, g, 255);
            }
            return;
        case SampleColours::Indexed8:
            for (std::uint32_t x = 0; x < width; ++x) {
                // A byte cannot index past the 256 entries, so no range check is needed.
                const std::uint32_t c = colours.Palette[samples[x]];
                Put(rgba + 4 * x, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255);
            }
            return;
        case SampleColours::Rgb8:
            Rgb8(colours, samples, width, rgba);
            return;
        case SampleColours::Rgb16:
            Rgb16(colours, samples, width, rgba);
            return;
    }
}

}  // namespace qelt::image::tiff
