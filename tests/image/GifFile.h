// A minimal two-colour GIF writer: Qt reads GIF but cannot write it.
#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace qelt::image::testing {

// One image block: descriptor and LZW data. The stream sends a clear code before every two
// pixels, so codes stay 3 bits wide and no compression table is needed.
inline std::string GifImageBlock(const QImage& image) {
    const auto le16 = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    std::string gif = "\x2C" + le16(0) + le16(0) + le16(image.width()) + le16(image.height()) + '\0';
    gif += '\x02';  // minimum code size: clear = 4, end = 5

    std::string data;
    unsigned bits = 0;
    int used = 0;
    const auto put = [&](unsigned code) {
        bits |= code << used;
        used += 3;
        while (used >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            used -= 8;
        }
    };
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (n++ % 2 == 0) put(4);
            put(qGray(image.pixel(x, y)) < 128 ? 0 : 1);
        }
    put(5);
    if (used > 0) data += static_cast<char>(bits & 0xFF);

    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::string block = data.substr(i, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    gif += '\0';
    return gif;
}

// Pixels darker than mid grey become black, the rest white; each image is one frame of the
// size of the first. With `delays`, frame n has a control block with delays[n] hundredths of a second.
inline std::string GifFile(const std::vector<QImage>& frames, const std::vector<int>& delays = {}) {
    const auto le16 = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    std::string gif = "GIF89a" + le16(frames.front().width()) + le16(frames.front().height());
    gif += std::string("\x80\x00\x00", 3);              // 2-entry global colour table
    gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);  // black, white
    for (std::size_t n = 0; n < frames.size(); ++n) {
        if (n < delays.size()) gif += std::string("\x21\xF9\x04\x00", 4) + le16(delays[n]) + std::string("\x00\x00", 2);
        gif += GifImageBlock(frames[n]);
    }
    gif += ';';
    return gif;
}

inline std::string GifFile(const QImage& image) { return GifFile(std::vector<QImage>{image}); }

}  // namespace qelt::image::testing
