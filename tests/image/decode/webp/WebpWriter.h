// WebP files made with libwebp's encoders for the decoder's tests: smooth pictures with detail,
// still (lossy or lossless, with alpha or without) and animated.
#pragma once

#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image::testing {

// Straight RGBA: gradients, rings and a checker so both smooth areas and edges are there; `alpha`
// fades from opaque at the left to clear at the right; `seed` moves the pattern.
inline std::vector<std::uint8_t> WebpPattern(int width, int height, bool alpha, int seed = 0) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const double r = std::hypot(x - width / 2.0 - seed * 7, y - height / 2.0);
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(128 + 127 * std::sin(r / 9.0 + seed));
            p[2] = ((x / 16 + y / 16 + seed) % 2 != 0) ? 230 : 20;
            p[3] = static_cast<std::uint8_t>(alpha ? 255 - x * 255 / std::max(1, width - 1) : 255);
        }
    return rgba;
}

inline std::string WebpStill(int width, int height, bool lossless, bool alpha, int seed = 0) {
    const std::vector<std::uint8_t> rgba = WebpPattern(width, height, alpha, seed);
    std::uint8_t* out = nullptr;
    const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out)
                                      : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 80, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

// An animation of `frames` (straight RGBA, width x height each), frame k shown for
// durationsMs[k]; the encoder keeps of each frame only the part that changed. Empty on failure.
inline std::string WebpAnimationOf(int width, int height, const std::vector<std::vector<std::uint8_t>>& frames,
                                   const std::vector<int>& durationsMs, bool lossless) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.allow_mixed = 0;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (encoder == nullptr) return {};
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = lossless ? 1 : 0;
    bool ok = true;
    int timestamp = 0;
    for (std::size_t f = 0; f < frames.size() && ok; ++f) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.width = width;
        picture.height = height;
        picture.use_argb = 1;
        ok = WebPPictureImportRGBA(&picture, frames[f].data(), width * 4) &&
             WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        timestamp += durationsMs[f];
        WebPPictureFree(&picture);
    }
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, timestamp, &config);
    WebPData data;
    WebPDataInit(&data);
    ok = ok && WebPAnimEncoderAssemble(encoder, &data);
    std::string bytes = ok ? std::string(reinterpret_cast<const char*>(data.bytes), data.size) : std::string();
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// `frames` frames of width x height, the pattern moved a little further right in each, fading out
// to the right with `alpha`, 100 ms each; empty on failure.
inline std::string WebpAnimation(int width, int height, int frames, bool lossless, bool alpha = false) {
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int f = 0; f < frames; ++f) pictures.push_back(WebpPattern(width, height, alpha, f));
    return WebpAnimationOf(width, height, pictures, std::vector<int>(static_cast<std::size_t>(frames), 100), lossless);
}

}  // namespace qelt::image::testing
