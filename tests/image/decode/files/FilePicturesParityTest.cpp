// The product's decoders against Qt's as the oracle: same page images (and, for lossless formats,
// the same pixels) over a varied set of generated pictures, EXIF turns, cut copies refused.
#include "image/preview/Digitizer.h"
#include "image/preview/PictureOpen.h"
#include "image/decode/files/FilePictures.h"
#include "testing/qt/QtPictureDecoder.h"
#include "tests/image/GifFile.h"
#include "tests/image/ParityPictures.h"
#include "tests/image/WholePicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace qelt::image {
namespace {

namespace fs = std::filesystem;

struct Sample {
    std::string Name;  // also the file name: its suffix is the format's
    std::string Bytes;
    int Tolerance = 0;       // dots of the page image that may differ; 0 for the lossless formats
    bool SamePixels = true;  // lossless: every pixel as Qt gives it, not only the page image
};

// Colours near the window's threshold (red + 256 green + 65536 blue = 10000), in blocks and
// gradients so that lossy encoders keep them, with a band of partial transparency.
QImage Pattern(int width, int height, bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    testing::parity::Sequence s;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int block = (x / 8 + y / 8) % 5;
            const int red = (x * 255) / std::max(1, width - 1);
            const int green = 36 + block + static_cast<int>(s.Next() % 2);
            const int blue = (y * 3 / std::max(1, height)) % 2;
            const int a = alpha && y > height / 2 ? (x * 255) / std::max(1, width - 1) : 255;
            line[x] = qRgba(red, green, blue, a);
        }
    }
    return image;
}

std::string Encode(const QImage& image, const char* format, int quality = -1, const char* subtype = nullptr,
                   int compression = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (subtype != nullptr) writer.setSubType(subtype);
    if (compression >= 0) writer.setCompression(compression);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes.toStdString();
}

std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    for (const testing::ParityPicture& p : testing::ParityPictures())
        samples.push_back({p.Name, std::string(p.Bytes.begin(), p.Bytes.end())});

    const QImage rgb = Pattern(173, 61, false);
    const QImage rgba = Pattern(97, 45, true);
    samples.push_back({"qt-rgb.png", Encode(rgb, "png")});
    samples.push_back({"qt-rgba.png", Encode(rgba, "png")});
    samples.push_back({"qt-rgba64.png", Encode(rgba.convertToFormat(QImage::Format_RGBA64), "png")});
    samples.push_back({"qt-grey16.png", Encode(rgb.convertToFormat(QImage::Format_Grayscale16), "png")});
    samples.push_back({"qt-indexed.png", Encode(rgb.convertToFormat(QImage::Format_Indexed8), "png")});
    samples.push_back({"qt-mono.png", Encode(rgb.convertToFormat(QImage::Format_Mono), "png")});
    samples.push_back({"qt-rgb.bmp", Encode(rgb, "bmp")});
    samples.push_back({"qt-indexed.bmp", Encode(rgb.convertToFormat(QImage::Format_Indexed8), "bmp")});
    samples.push_back({"qt-mono.bmp", Encode(rgb.convertToFormat(QImage::Format_Mono), "bmp")});
    samples.push_back({"qt-raw.ppm", Encode(rgb, "ppm", -1, "ppmraw")});
    samples.push_back({"qt-plain.ppm", Encode(rgb, "ppm", -1, "ppm")});
    samples.push_back({"qt-raw.pgm", Encode(rgb, "pgm", -1, "pgmraw")});
    samples.push_back({"qt-plain.pgm", Encode(rgb, "pgm", -1, "pgm")});
    samples.push_back({"qt-raw.pbm", Encode(rgb, "pbm", -1, "pbmraw")});
    samples.push_back({"qt-plain.pbm", Encode(rgb, "pbm", -1, "pbm")});
    samples.push_back({"qt.xbm", Encode(rgb, "xbm")});
    // Qt's icon reader goes through premultiplied alpha, so a half-transparent colour can come back
    // one off; the page image is the same.
    samples.push_back({"qt.ico", Encode(rgba.copy(0, 0, 48, 40), "ico"), 0, false});
    samples.push_back({"qt-none.tif", Encode(rgb, "tiff", -1, nullptr, 0)});
    samples.push_back({"qt-lzw.tif", Encode(rgb, "tiff", -1, nullptr, 1)});
    samples.push_back({"qt-rgba-lzw.tif", Encode(rgba, "tiff", -1, nullptr, 1)});
    samples.push_back({"qt-grey.tif", Encode(rgb.convertToFormat(QImage::Format_Grayscale8), "tiff", -1, nullptr, 1)});
    samples.push_back({"qt-mono.tif", Encode(rgb.convertToFormat(QImage::Format_Mono), "tiff")});
    samples.push_back({"qt-indexed.tif", Encode(rgb.convertToFormat(QImage::Format_Indexed8), "tiff")});
    samples.push_back({"qt-rgba64.tif", Encode(rgba.convertToFormat(QImage::Format_RGBA64), "tiff")});
    samples.push_back({"two-colour.gif", testing::GifFile(rgb)});
    samples.push_back({"lossless.webp", Encode(rgba, "webp", 100), 0});

    // JPEGs at sizes that take each reduced decode, and small ones decoded whole: Qt's pixels exactly.
    // (Where a reduction does not divide the size, Qt dropped a middle row and column of libjpeg's
    // output; the JPEG decoder's own tests hold that case to its tolerance.)
    samples.push_back({"small.jpg", Encode(Pattern(173, 61, false), "jpeg", 90)});
    samples.push_back(
        {"grey.jpg", Encode(Pattern(300, 200, false).convertToFormat(QImage::Format_Grayscale8), "jpeg", 90)});
    samples.push_back({"half.jpg", Encode(Pattern(1500, 800, false), "jpeg", 85)});
    samples.push_back({"quarter.jpg", Encode(Pattern(2900, 1400, false), "jpeg", 85)});
    samples.push_back({"eighth.jpg", Encode(Pattern(5600, 2800, false), "jpeg", 80)});
    samples.push_back({"lossy.webp", Encode(rgb, "webp", 80), 64});
    return samples;
}

// The page image the window would make of the file through `decoder`; empty when it is refused.
std::string PageImage(PictureDecoder& decoder, const std::string& path, std::string& error) {
    Preview preview;
    const DecodeOutcome outcome = DecodeIntoPreview(decoder, path, 0, preview);
    error = outcome.Error;
    if (!outcome.Ok) return {};
    DisplayBuffer buffer{};
    Digitize(preview, false, buffer);
    return std::string(buffer.begin() + 1, buffer.begin() + 1 + ImageBytes);
}

// A JPEG as Qt decodes it at full size, whatever its size: the other page image a JPEG may give.
class QtFullDecode final : public PictureDecoder {
public:
    DecodeOutcome Decode(const std::string& path, int, RowSink& sink) override {
        QImageReader reader(QString::fromStdString(path));
        reader.setAutoTransform(true);
        QImage image = reader.read().convertToFormat(QImage::Format_RGBA8888);
        DecodeOutcome outcome;
        if (image.isNull()) return outcome;
        sink.Begin({image.width(), image.height(), {}});
        for (int y = 0; y < image.height(); ++y)
            if (sink.Wants(y)) sink.Take(y, image.constScanLine(y));
        outcome.Ok = true;
        return outcome;
    }
};

int DotsApart(const std::string& a, const std::string& b) {
    int dots = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        dots += std::popcount(static_cast<unsigned>(static_cast<std::uint8_t>(a[i] ^ b[i])));
    return dots;
}

class FilePicturesParity : public ::testing::Test {
protected:
    FilePicturesParity() : product_(MakeFilePictureDecoder()) {
        dir_ = fs::temp_directory_path() / ("qelt-parity-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    ~FilePicturesParity() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    fs::path dir_;
    QtPictureDecoder oracle_;
    std::unique_ptr<PictureDecoder> product_;
};

TEST_F(FilePicturesParity, EveryPictureGivesThePageImageQtGives) {
    for (const Sample& sample : Samples()) {
        const std::string path = Write(sample.Name, sample.Bytes);
        std::string oracleError, productError;
        const std::string expected = PageImage(oracle_, path, oracleError);
        ASSERT_FALSE(expected.empty()) << sample.Name << ": Qt refuses it: " << oracleError;
        const std::string actual = PageImage(*product_, path, productError);
        if (actual.empty()) {
            ADD_FAILURE() << sample.Name << " is refused: " << productError;
            continue;
        }
        if (sample.Tolerance == 0) {
            EXPECT_EQ(DotsApart(actual, expected), 0) << sample.Name;
            continue;
        }
        // A lossy picture: the dots of the decode through Qt, reduced or whole, whichever is nearer.
        QtFullDecode full;
        const std::string whole = PageImage(full, path, oracleError);
        const int apart = std::min(DotsApart(actual, expected), DotsApart(actual, whole));
        std::cout << sample.Name << ": " << DotsApart(actual, expected) << " dots from Qt's decode, "
                  << DotsApart(actual, whole) << " from its full decode, " << DotsApart(expected, whole)
                  << " between the two\n";
        EXPECT_LE(apart, sample.Tolerance) << sample.Name;
    }
}

TEST_F(FilePicturesParity, LosslessFormatsGiveQtsPixels) {
    for (const Sample& sample : Samples()) {
        if (sample.Tolerance != 0 || !sample.SamePixels) continue;
        const std::string path = Write(sample.Name, sample.Bytes);
        const testing::WholeDecode expected = testing::DecodeWhole(oracle_, path);
        const testing::WholeDecode actual = testing::DecodeWhole(*product_, path);
        ASSERT_TRUE(expected.Picture) << sample.Name << ": " << expected.Error;
        EXPECT_TRUE(actual.Picture) << sample.Name << ": " << actual.Error;
        if (!actual.Picture) continue;
        EXPECT_EQ(actual.Picture->Width(), expected.Picture->Width()) << sample.Name;
        EXPECT_EQ(actual.Picture->Height(), expected.Picture->Height()) << sample.Name;
        if (actual.Picture->Width() != expected.Picture->Width() ||
            actual.Picture->Height() != expected.Picture->Height())
            continue;
        int differing = 0;
        for (int y = 0; y < expected.Picture->Height(); ++y) {
            const auto* a = actual.Picture->Row(y);
            const auto* e = expected.Picture->Row(y);
            for (int i = 0; i < 4 * expected.Picture->Width(); ++i) {
                // A fully transparent pixel's colour is never seen.
                if (i % 4 != 3 && e[i - i % 4 + 3] == 0 && a[i - i % 4 + 3] == 0) continue;
                differing += a[i] != e[i];
            }
        }
        EXPECT_EQ(differing, 0) << sample.Name;
    }
}

TEST_F(FilePicturesParity, CutCopiesOfEveryFormatAreRefused) {
    for (const Sample& sample : Samples()) {
        // The cuts below must all fall inside the pixels; the largest files only make it slow.
        if (sample.Bytes.size() < 400 || sample.Bytes.size() > 1'000'000) continue;
        for (int sixteenth = 1; sixteenth < 16; ++sixteenth) {
            const std::size_t keep = sample.Bytes.size() * static_cast<std::size_t>(sixteenth) / 16;
            const std::string path = Write("cut-" + sample.Name, sample.Bytes.substr(0, keep));
            std::string error;
            EXPECT_TRUE(PageImage(*product_, path, error).empty())
                << sample.Name << " cut to " << keep << " of " << sample.Bytes.size() << " bytes";
            EXPECT_FALSE(error.empty()) << sample.Name;
        }
    }
}

// The JPEG with an APP1 segment holding EXIF orientation `value` right after its SOI marker.
std::string WithOrientation(const std::string& jpeg, int value) {
    const std::string tiff = std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + char(value) +
                             std::string("\0\0\0\0\0\0\0", 7);
    const std::string app1 =
        std::string("\xFF\xE1\0", 3) + char(2 + 6 + tiff.size()) + std::string("Exif\0\0", 6) + tiff;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

TEST_F(FilePicturesParity, EveryExifOrientationIsShownAsQtShowsIt) {
    // Not square, and one large enough for a reduced decode: a turn that swaps the sides shows.
    const std::string small = Encode(Pattern(301, 127, false), "jpeg", 90);
    const std::string large = Encode(Pattern(2000, 1000, false), "jpeg", 85);
    for (const std::string* jpeg : {&small, &large}) {
        for (int value = 1; value <= 8; ++value) {
            const std::string path = Write("turned.jpg", WithOrientation(*jpeg, value));
            std::string oracleError, productError;
            const std::string expected = PageImage(oracle_, path, oracleError);
            const std::string actual = PageImage(*product_, path, productError);
            ASSERT_FALSE(expected.empty()) << oracleError;
            ASSERT_FALSE(actual.empty()) << productError;
            EXPECT_EQ(DotsApart(actual, expected), 0) << "orientation " << value << " of " << jpeg->size() << " bytes";
        }
    }
}

TEST_F(FilePicturesParity, OtherFormatsAreRefusedWithTheListOfTheFormatsThatAreRead) {
    const std::string path = Write("picture.xpm", Encode(Pattern(20, 10, false), "xpm"));
    std::string error;
    EXPECT_TRUE(PageImage(*product_, path, error).empty());
    EXPECT_NE(error.find("not a picture Qelt can read: it reads "), std::string::npos) << error;
    for (const char* format : {"BMP", "PNG", "JPEG", "GIF", "TIFF", "WebP"})
        EXPECT_NE(error.find(format), std::string::npos) << format << " missing from: " << error;
}

}  // namespace
}  // namespace qelt::image
