#include "testing/qt/QtPictureDecoder.h"

#include "image/decode/FileStructure.h"
#include "image/decode/PictureLimits.h"
#include "testing/qt/StderrCapture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string_view>
#include <system_error>

namespace qelt::image {

namespace {

const char* const NotAPicture = "not a picture Qt can read (unsupported or corrupt)";

// Some handlers only warn when the data runs out early (libjpeg fills the rest with grey, libpng
// complains and goes on), so warnings while decoding count as corruption. They are kept off
// stderr too: the command line prints its own one-line reason.
class DecodeWarnings {
public:
    DecodeWarnings() : previous_(qInstallMessageHandler(&DecodeWarnings::Handle)) { active_ = this; }
    ~DecodeWarnings() {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }
    DecodeWarnings(const DecodeWarnings&) = delete;
    DecodeWarnings& operator=(const DecodeWarnings&) = delete;

    const QString& First() const { return first_; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        DecodeWarnings* self = active_;
        if (type == QtFatalMsg || self == nullptr) {
            if (self != nullptr && self->previous_ != nullptr) self->previous_(type, context, message);
            return;
        }
        if (self->first_.isEmpty() && IsCorruptionSign(type, context, message)) self->first_ = message;
    }

    static bool IsCorruptionSign(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtDebugMsg) return false;
        // A colour profile Qt does not understand leaves the pixels intact.
        if (context.category != nullptr && qstrcmp(context.category, "qt.gui.icc") == 0) return false;
        // libpng names the chunk it complains about; a lower-case first letter marks an
        // ancillary chunk (iCCP, sRGB, tEXt...), whose damage leaves the pixels intact.
        static const QString pngWarning = QStringLiteral("libpng warning: ");
        if (message.startsWith(pngWarning)) {
            const QString rest = message.mid(pngWarning.size());
            return !(rest.size() > 5 && rest[0].isLower() && rest[4] == u':');
        }
        return type != QtInfoMsg;
    }

    static inline DecodeWarnings* active_ = nullptr;
    QtMessageHandler previous_;
    QString first_;
};

// Qt's reader refuses images above its allocation limit (128 MB by default), which stops at about
// 32 megapixels. Raise it for the read to what the largest accepted picture needs at 8 bytes a pixel.
class AllocationLimit {
public:
    AllocationLimit() : previous_(QImageReader::allocationLimit()) {
        constexpr std::int64_t megabytes = (QtPictureDecoder::MaxPixels * 8 + (1 << 20) - 1) >> 20;
        QImageReader::setAllocationLimit(static_cast<int>(megabytes));
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(previous_); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    int previous_;
};

// A decode's outcome and, on success, its picture as RGBA8888.
struct Decoded {
    DecodeOutcome Outcome;
    QImage Image;
};

Decoded Failure(std::string reason) {
    Decoded result;
    result.Outcome.Error = std::move(reason);
    return result;
}

// Qt reads BMP and PNG itself, but first loads every image plugin and its libraries to ask
// whether one claims the format, which costs a small conversion a few milliseconds. Naming the
// format from the file's first bytes goes straight to Qt's own reader, the one it ends up using.
const char* BuiltInFormatOf(std::istream& file) {
    std::array<char, 8> magic{};
    file.clear();
    file.seekg(0);
    if (!file.read(magic.data(), magic.size())) return nullptr;
    if (magic[0] == 'B' && magic[1] == 'M') return "bmp";
    if (std::string_view(magic.data(), magic.size()) == "\x89PNG\r\n\x1A\n") return "png";
    return nullptr;
}

// Asks the reader for a JPEG decoded at a reduced size when the picture is large; `stored` is the
// size in the file, before any EXIF turn.
void RequestReducedDecode(QImageReader& reader, QSize stored) {
    if (reader.format() != "jpeg" || !reader.supportsOption(QImageIOHandler::ScaledSize)) return;
    QSize shown = stored;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) shown.transpose();
    const int d = ReducedJpegDivisor(shown.width(), shown.height());
    if (d == 1) return;
    // Qt gives libjpeg the largest of 1, 2, 4, 8 not above stored / requested size in whole
    // numbers, so only the rounded-down size makes it pick d. The request is in stored orientation.
    reader.setScaledSize(QSize(stored.width() / d, stored.height() / d));
    // libjpeg's output is the rounded-up size. Where that differs, Qt rescales it by one pixel,
    // smoothing the whole picture, unless the quality is below its high-quality mark: then it drops
    // one column or row in the middle instead (and at 1/2 uses libjpeg's faster integer IDCT).
    if (stored.width() % d != 0 || stored.height() % d != 0) reader.setQuality(0);
}

// The bytes in memory as a stream with seeking, for the structure checks.
class MemoryStreamBuffer final : public std::streambuf {
public:
    explicit MemoryStreamBuffer(QByteArray& bytes) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override {
        const off_type size = egptr() - eback();
        const off_type base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? gptr() - eback() : size;
        if (!(which & std::ios_base::in) || offset < -base || offset > size - base) return pos_type(off_type(-1));
        setg(eback(), eback() + base + offset, egptr());
        return pos_type(base + offset);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

// The whole file into `bytes`; empty on success, else the system's reason.
std::string ReadWhole(const std::string& path, QByteArray& bytes) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) return errno != 0 ? std::generic_category().message(errno) : "the file cannot be opened";
    constexpr qsizetype Chunk = qsizetype{1} << 20;
    for (;;) {
        const qsizetype have = bytes.size();
        bytes.resize(have + Chunk);
        file.read(bytes.data() + have, Chunk);
        bytes.resize(have + static_cast<qsizetype>(file.gcount()));
        if (file.eof()) return {};
        if (!file) return "the file cannot be read";
    }
}

// Reads frame `frame` of the picture in `file` with the tool's limits.
Decoded Decode(QIODevice& file, const char* builtInFormat, int frame) {
    DecodeWarnings warnings;
    AllocationLimit limit;
    QImageReader reader(&file);
    if (builtInFormat != nullptr) {
        reader.setFormat(builtInFormat);
        reader.setAutoDetectImageFormat(false);
    }
    reader.setAutoTransform(true);  // camera pictures come out the way viewers show them

    // The header's claim decides before any pixel is decoded.
    const QSize claimed = reader.size();
    if (claimed.isValid()) {
        if (claimed.isEmpty())
            return Failure("the picture claims a size of " + PictureSizeText(claimed.width(), claimed.height()));
        if (static_cast<std::int64_t>(claimed.width()) * claimed.height() > QtPictureDecoder::MaxPixels)
            return Failure(TooManyPixelsText(claimed.width(), claimed.height()));
    } else if (!reader.canRead()) {
        return Failure(NotAPicture);
    }

    if (claimed.isValid()) RequestReducedDecode(reader, claimed);

    // Animated GIFs and multi-page TIFFs: the frames before the one asked for are read and dropped,
    // which works for every handler, also those that cannot jump.
    const int frames = std::max(1, reader.imageCount());
    if (frame < 0 || frame >= frames) {
        Decoded past = Failure(FramePastTheLastText(frame, frames));
        past.Outcome.Frames = frames;
        return past;
    }
    for (int skipped = 0; skipped < frame; ++skipped) {
        QImage before;
        if (!reader.read(&before)) return Failure(NotAPicture);
    }

    QImage image;
    if (!reader.read(&image) || image.isNull()) return Failure(NotAPicture);
    if (!warnings.First().isEmpty()) return Failure(TruncatedText(warnings.First().trimmed().toStdString()));
    if (static_cast<std::int64_t>(image.width()) * image.height() > QtPictureDecoder::MaxPixels)
        return Failure(TooManyPixelsText(image.width(), image.height()));

    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull()) return Failure("not enough memory to convert the picture");
    Decoded result;
    result.Outcome.Ok = true;
    result.Outcome.Frames = frames;
    result.Image = std::move(image);
    return result;
}

// The whole picture, decoded and checked, before any row goes out.
Decoded DecodeFile(const std::string& path, int frame) {
    if (path.empty()) return Failure("no file name given");
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return Failure("No such file or directory");
    if (ec) return Failure(ec.message());
    if (status.type() == std::filesystem::file_type::directory) return Failure("is a directory, not a picture file");
    // A pipe or device could block or never end.
    if (status.type() != std::filesystem::file_type::regular) return Failure("is not a regular file");

    // The name's bytes as they are (no text conversion could pick another file), read once: the
    // bytes checked are the bytes decoded.
    QByteArray bytes;
    if (std::string error = ReadWhole(path, bytes); !error.empty()) return Failure(std::move(error));
    if (bytes.isEmpty()) return Failure("the file is empty");
    const char* builtInFormat = nullptr;
    {
        MemoryStreamBuffer buffer(bytes);
        std::istream stream(&buffer);
        std::string problem = StructureProblemOf(stream, static_cast<std::uint64_t>(bytes.size()));
        if (!problem.empty()) return Failure(std::move(problem));
        builtInFormat = BuiltInFormatOf(stream);
    }

    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    if (builtInFormat == nullptr || std::string_view(builtInFormat) != "png") return Decode(file, builtInFormat, frame);
    StderrCapture libraryErrors;
    Decoded result = Decode(file, builtInFormat, frame);
    const std::string libpngError = libraryErrors.Finish();
    if (!result.Outcome.Ok && !libpngError.empty()) result.Outcome.Error = TruncatedText(libpngError);
    return result;
}

}  // namespace

DecodeOutcome QtPictureDecoder::Decode(const std::string& path, int frame, RowSink& sink) {
    Decoded decoded = DecodeFile(path, frame);
    if (!decoded.Outcome.Ok) return decoded.Outcome;
    const QImage& image = decoded.Image;
    sink.Begin({image.width(), image.height(), {}});
    for (int y = 0; y < image.height(); ++y)
        if (sink.Wants(y)) sink.Take(y, image.constScanLine(y));
    return decoded.Outcome;
}

}  // namespace qelt::image