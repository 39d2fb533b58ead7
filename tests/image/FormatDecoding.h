// Runs a format decoder over a file as the dispatcher does, and reads the same file through Qt for
// the pixels the decoder must match.
#pragma once

#include "image/decode/FormatDecoder.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace qelt::image::testing {

// A file in a folder of its own, removed with it.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / ("qelt-format-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / name).string();
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Path() const { return path_; }
    void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }
    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path dir_;
    std::string path_;
};

inline DecodeOutcome DecodeFile(FormatDecoder& decoder, const std::string& path, RowSink& sink, int frame = 0,
                                Orientation turn = {}) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return {false, "cannot open " + path, 1};
    PictureFile file{stream, static_cast<std::uint64_t>(std::filesystem::file_size(path))};
    DecodeOutcome outcome = decoder.Decode(file, frame, turn, sink);
    std::fclose(stream);
    return outcome;
}

// Every frame in one walk, as the dispatcher asks for them.
inline DecodeOutcome DecodeFramesOfFile(FormatDecoder& decoder, const std::string& path, RowSink& sink,
                                        const FrameDone& done) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return {false, "cannot open " + path, 1};
    PictureFile file{stream, static_cast<std::uint64_t>(std::filesystem::file_size(path))};
    DecodeOutcome outcome = decoder.DecodeFrames(file, {}, sink, done);
    std::fclose(stream);
    return outcome;
}

// Frame `frame` as Qt reads it today: no orientation applied, straight RGBA; null when Qt refuses.
inline QImage QtPixels(const std::string& path, int frame = 0) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    // Readers that cannot jump to a frame (WebP's) read the frames before it.
    if (frame > 0 && !reader.jumpToImage(frame))
        for (int skipped = 0; skipped < frame; ++skipped)
            if (reader.read().isNull()) return {};
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace qelt::image::testing
