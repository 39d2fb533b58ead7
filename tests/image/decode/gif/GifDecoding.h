// Decoding GIF bytes in the tests: through GifDecoder into held rows, and through Qt as the oracle.
#pragma once

#include "image/decode/gif/GifDecoder.h"
#include "tests/image/HeldRows.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <memory>
#include <string>

namespace qelt::image::testing {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The bytes as an open file at offset 0, as the dispatcher hands files over.
inline std::unique_ptr<std::FILE, FileCloser> FileWith(const std::string& bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    std::rewind(file.get());
    return file;
}

inline DecodeOutcome DecodeGif(const std::string& bytes, int frame, RowSink& sink) {
    auto file = FileWith(bytes);
    GifDecoder decoder;
    return decoder.Decode({file.get(), bytes.size()}, frame, {}, sink);
}

// Frame `frame` as Qt's reader gives it: read frame + 1 times, as RGBA8888; null when Qt fails.
inline QImage QtFrame(const std::string& bytes, int frame) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QImage image;
    for (int i = 0; i <= frame; ++i)
        if (!reader.read(&image)) return {};
    return image.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace qelt::image::testing
