// Decoding bytes held in memory through a format decoder, and through Qt as the oracle to match.
#pragma once

#include "image/decode/FormatDecoder.h"
#include "tests/image/HeldRows.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qelt::image::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct Decoded {
    DecodeOutcome Outcome;
    std::unique_ptr<HeldRows> Rows = std::make_unique<HeldRows>();
};

// The bytes as an open file, the way the dispatcher hands one over.
inline Decoded Decode(FormatDecoder& decoder, const Bytes& bytes, int frame = 0) {
    Decoded d;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (file == nullptr) {
        d.Outcome.Error = "fmemopen failed";
        return d;
    }
    d.Outcome = decoder.Decode({file, bytes.size()}, frame, {}, *d.Rows);
    std::fclose(file);
    return d;
}

// Qt's pixels for the bytes as RGBA, autoTransform off; a null image where Qt refuses them.
inline QImage QtPixels(const Bytes& bytes, const char* format, int index = 0) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    if (index > 0 && !reader.jumpToImage(index)) return {};
    return reader.read().convertToFormat(QImage::Format_RGBA8888);
}

// The first pixel where the decode and Qt differ, as text; empty when every pixel is the same.
inline std::string FirstDifference(const HeldRows& rows, const QImage& qt) {
    if (qt.isNull()) return "Qt cannot read it";
    if (rows.Width() != qt.width() || rows.Height() != qt.height())
        return "size " + std::to_string(rows.Width()) + "x" + std::to_string(rows.Height()) + ", Qt " +
               std::to_string(qt.width()) + "x" + std::to_string(qt.height());
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x) {
            const std::uint8_t* ours = rows.Pixel(x, y);
            const std::uint8_t* theirs = qt.constScanLine(y) + 4 * x;
            for (int c = 0; c < 4; ++c)
                if (ours[c] != theirs[c]) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d): %02x%02x%02x%02x, Qt %02x%02x%02x%02x", x, y, ours[0],
                                  ours[1], ours[2], ours[3], theirs[0], theirs[1], theirs[2], theirs[3]);
                    return text;
                }
        }
    return {};
}

}  // namespace qelt::image::testing
