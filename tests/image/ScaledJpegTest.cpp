// Large JPEGs decoded at a reduced size by libjpeg, small ones whole, and the same bytes either way.
#include "tests/image/WholePicture.h"
#include "cli/Cli.h"
#include "image/preview/Digitizer.h"
#include "image/preview/PictureOpen.h"
#include "image/preview/Preview.h"
#include "testing/qt/QtPictureDecoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace qelt::image {

using protocol::DisplayHeight;
using protocol::DisplayWidth;

namespace {

namespace fs = std::filesystem;

constexpr QRgb Dark = 0xFF000000;   // black: 0, far below the threshold
constexpr QRgb Light = 0xFF3C78DC;  // (60, 120, 220): its blue alone puts it far above

QByteArray Encode(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// The JPEG with an EXIF block holding one tag, the orientation, right after its start marker.
QByteArray WithOrientation(QByteArray jpeg, int orientation) {
    // One field of the TIFF header a row.
    // clang-format off
    const unsigned char tiff[] = {
        'I', 'I', 42, 0, 8, 0, 0, 0,                                  // little-endian, first IFD at 8
        1, 0,                                                         // one entry
        0x12, 0x01, 3, 0, 1, 0, 0, 0,                                 // Orientation, SHORT, one value
        static_cast<unsigned char>(orientation), 0, 0, 0, 0, 0, 0, 0,  // the value; no next IFD
    };
    // clang-format on
    QByteArray segment("\xFF\xE1\0\0Exif\0\0", 10);
    segment.append(reinterpret_cast<const char*>(tiff), sizeof tiff);
    segment[2] = static_cast<char>((segment.size() - 2) >> 8);
    segment[3] = static_cast<char>((segment.size() - 2) & 0xFF);
    return jpeg.insert(2, segment);
}

// Blocks of 64 x 64 pixels from the top left, dark or light in a pattern with no symmetry, so that
// a picture turned the wrong way gives other dots.
QImage Blocks(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int bx = x / 64;
            const int by = y / 64;
            image.setPixel(x, y, (bx * 7 + by * 3 + bx * by) % 5 < 2 ? Dark : Light);
        }
    }
    return image;
}

// 8 x 8 blocks (scaled by the factors) of black or of a grey that differs from block to block:
// no colour at all, so JPEG's halved colour resolution cannot bleed blue into a black block.
bool IsDarkBlock(int bx, int by) { return (bx * 5 + by * 3) % 7 < 3; }

QImage GreyBlocks(int xFactor, int yFactor) {
    QImage image(128 * xFactor, 64 * yFactor, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int bx = x / (8 * xFactor);
            const int by = y / (8 * yFactor);
            const int grey = 90 + 20 * ((bx + 3 * by) % 8);
            image.setPixel(x, y, IsDarkBlock(bx, by) ? Dark : qRgb(grey, grey, grey));
        }
    }
    return image;
}

// Smooth colour ramps under a few large squares aligned to the JPEG blocks, with mild noise:
// what a reduced IDCT reproduces as the average of each d x d block to within a few levels.
QImage Scene(int width, int height) {
    std::mt19937 random(7);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 9) - 4;
            int r = x * 200 / width + 20 + noise;
            int g = y * 200 / height + 20 + noise;
            int b = (x + y) * 200 / (width + height) + 20 + noise;
            if ((x / 128 + y / 128) % 5 == 0) std::swap(r, b);
            image.setPixel(x, y, qRgb(r, g, b));
        }
    }
    return image;
}

// The file's full decode, the way viewers show it.
QImage FullDecode(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGBA8888);
}

using Dots = std::vector<bool>;  // 128 x 64, row by row, true where the dot is on

Dots DotsOf(const DisplayBuffer& buffer) {
    Dots dots;
    for (int y = 0; y < DisplayHeight; ++y)
        for (int x = 0; x < DisplayWidth; ++x) dots.push_back((buffer[1 + 128 * (y / 8) + x] >> (y % 8)) & 1);
    return dots;
}

std::string Show(const Dots& dots) {
    std::string text;
    for (int y = 0; y < DisplayHeight; ++y) {
        for (int x = 0; x < DisplayWidth; ++x) text += dots[y * DisplayWidth + x] ? '#' : '.';
        text += '\n';
    }
    return text;
}

class ScaledJpeg : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qelt-scaled-" + std::to_string(std::random_device{}()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string Write(const std::string& name, const QByteArray& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
        return path;
    }

    testing::WholeDecode Load(const std::string& path) { return testing::DecodeWhole(decoder_, path); }

    // The page image as Open makes it.
    DisplayBuffer Open(const std::string& path) {
        Preview preview;
        std::string error;
        DisplayBuffer buffer{};
        EXPECT_TRUE(OpenPictureIntoPreview(decoder_, path, preview, error)) << path << ": " << error;
        Digitize(preview, false, buffer);
        return buffer;
    }

    fs::path dir_;
    QtPictureDecoder decoder_;
};

TEST_F(ScaledJpeg, ReducedDecodeIsTheBlockAverageOfTheFullDecode) {
    const struct {
        const char* name;
        int width, height;
        bool grey, progressive;
        int decodedWidth, decodedHeight;
    } cases[] = {
        {"1347 x 700, one pixel too narrow for 1/2", 1347, 700, false, false, 1347, 700},
        {"1348 x 667, one pixel too low for 1/2", 1348, 667, false, false, 1348, 667},
        {"1348 x 668", 1348, 668, false, false, 674, 334},
        {"2800 x 1400", 2800, 1400, false, false, 700, 350},
        {"5600 x 2800", 5600, 2800, false, false, 700, 350},
        {"greyscale 2800 x 1400", 2800, 1400, true, false, 700, 350},
        {"progressive 5600 x 2800", 5600, 2800, false, true, 700, 350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage scene = Scene(c.width, c.height);
        if (c.grey) scene = scene.convertToFormat(QImage::Format_Grayscale8);
        const std::string path = Write("scene.jpg", Encode(scene, "JPEG", c.progressive));
        const testing::WholeDecode result = Load(path);
        ASSERT_TRUE(result.Picture) << result.Error;
        ASSERT_EQ(result.Picture->Width(), c.decodedWidth);
        ASSERT_EQ(result.Picture->Height(), c.decodedHeight);

        const QImage full = FullDecode(path);
        const int d = c.width / c.decodedWidth;
        ASSERT_EQ(full.width(), c.decodedWidth * d);
        ASSERT_EQ(full.height(), c.decodedHeight * d);
        int worst = 0;
        for (int y = 0; y < c.decodedHeight; ++y) {
            const std::uint8_t* row = result.Picture->Row(y);
            for (int x = 0; x < c.decodedWidth; ++x) {
                for (int channel = 0; channel < 4; ++channel) {
                    int sum = 0;
                    for (int v = 0; v < d; ++v) {
                        const uchar* line = full.constScanLine(y * d + v) + 4 * x * d + channel;
                        for (int u = 0; u < d; ++u) sum += line[4 * u];
                    }
                    const int average = (sum + d * d / 2) / (d * d);
                    worst = std::max(worst, std::abs(row[4 * x + channel] - average));
                }
            }
        }
        // Chroma edges differ most: 4:2:0 colour is smoothed over other distances at reduced sizes.
        EXPECT_LE(worst, d == 1 ? 0 : 20);
    }
}

TEST_F(ScaledJpeg, LargeBlockPicturesGiveTheDotsOfTheirFullDecodeTheWayTheyAreShown) {
    // Blocks of 64 pixels lie on the JPEG's own 8 x 8 blocks, so no reduced pixel straddles two and
    // every dot must be the full picture's, here the same picture as a PNG turned upright.
    const QImage stored = Blocks(2800, 1400);
    const struct {
        int orientation;
        int turn;  // degrees clockwise to show it
        int decodedWidth, decodedHeight;
    } cases[] = {
        {1, 0, 700, 350},    // 1/4
        {3, 180, 700, 350},  // upside down: the same size
        {6, 90, 700, 1400},  // shown 1400 x 2800: 1/4 would leave it 350 wide
        {8, 270, 700, 1400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation);
        const std::string jpeg = Write("blocks.jpg", WithOrientation(Encode(stored, "JPEG"), c.orientation));
        const QImage upright = stored.transformed(QTransform().rotate(c.turn));
        const std::string png = Write("upright.png", Encode(upright, "PNG"));

        const testing::WholeDecode result = Load(jpeg);
        ASSERT_TRUE(result.Picture) << result.Error;
        EXPECT_EQ(result.Picture->Width(), c.decodedWidth);
        EXPECT_EQ(result.Picture->Height(), c.decodedHeight);
        const testing::WholeDecode whole = Load(png);
        ASSERT_TRUE(whole.Picture) << whole.Error;
        EXPECT_EQ(whole.Picture->Width(), upright.width()) << "a PNG is always decoded whole";

        const Dots expected = DotsOf(Open(png));
        ASSERT_NE(std::count(expected.begin(), expected.end(), true), 0);
        ASSERT_NE(std::count(expected.begin(), expected.end(), false), 0);
        EXPECT_EQ(Show(DotsOf(Open(jpeg))), Show(expected));
    }
}

TEST_F(ScaledJpeg, SizesThatDoNotDivideLoseALineRatherThanBlur) {
    // libjpeg gives the rounded-up size and Qt trims it to the rounded-down one it was asked for.
    // Trimming smoothly would mix the two colours along block edges; dropping a line keeps them pure.
    const struct {
        int width, height;
        int decodedWidth, decodedHeight;
    } cases[] = {
        {1349, 669, 674, 334},   // 1/2
        {2806, 1403, 701, 350},  // 1/4
        {5606, 2800, 700, 350},  // 1/8, only the width leaves a remainder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const testing::WholeDecode result = Load(Write("odd.jpg", Encode(Blocks(c.width, c.height), "JPEG")));
        ASSERT_TRUE(result.Picture) << result.Error;
        ASSERT_EQ(result.Picture->Width(), c.decodedWidth);
        ASSERT_EQ(result.Picture->Height(), c.decodedHeight);
        int mixed = 0;
        for (int y = 0; y < c.decodedHeight; ++y) {
            const std::uint8_t* p = result.Picture->Row(y);
            for (int x = 0; x < c.decodedWidth; ++x, p += 4) {
                const auto near = [p](QRgb colour) {
                    return std::abs(p[0] - qRed(colour)) <= 12 && std::abs(p[1] - qGreen(colour)) <= 12 &&
                           std::abs(p[2] - qBlue(colour)) <= 12;
                };
                if (!near(Dark) && !near(Light)) ++mixed;
            }
        }
        EXPECT_EQ(mixed, 0);
    }
}

TEST_F(ScaledJpeg, SmallJpegsAreDecodedWholeDotForDot) {
    const struct {
        int xFactor, yFactor;
    } cases[] = {{1, 1}, {2, 2}, {10, 1}};  // 128 x 64, 256 x 128, a 1280 x 64 squeeze
    for (const auto& c : cases) {
        const QImage picture = GreyBlocks(c.xFactor, c.yFactor);
        SCOPED_TRACE(::testing::Message() << picture.width() << " x " << picture.height());
        const std::string path = Write("small.jpg", Encode(picture, "JPEG"));
        const testing::WholeDecode result = Load(path);
        ASSERT_TRUE(result.Picture) << result.Error;
        EXPECT_EQ(result.Picture->Width(), picture.width());
        EXPECT_EQ(result.Picture->Height(), picture.height());

        Dots expected;
        for (int y = 0; y < DisplayHeight; ++y)
            for (int x = 0; x < DisplayWidth; ++x) expected.push_back(IsDarkBlock(x / 8, y / 8));
        EXPECT_EQ(Show(DotsOf(Open(path))), Show(expected));
    }
}

TEST_F(ScaledJpeg, TruncatedLargeJpegIsRefused) {
    const QByteArray full = Encode(Scene(2800, 1400), "JPEG");
    for (const qsizetype keep : {full.size() / 2, full.size() - 8}) {
        SCOPED_TRACE(::testing::Message() << "cut to " << keep << " of " << full.size() << " bytes");
        const testing::WholeDecode result = Load(Write("cut.jpg", full.left(keep)));
        EXPECT_FALSE(result.Picture);
        EXPECT_NE(result.Error.find("truncated"), std::string::npos) << result.Error;
    }
}

TEST_F(ScaledJpeg, ConvertGivesTheBytesOfTheWindowsOpen) {
    // Turned, and a size 1/2 does not divide: every step of the reduced decode is on the way.
    const std::string path = Write("turned.jpg", WithOrientation(Encode(Blocks(2806, 1403), "JPEG"), 6));
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(cli::RunConvert({path, "--format", "bin"}, out, err), cli::ExitOk) << err.str();
    const DisplayBuffer buffer = Open(path);
    EXPECT_EQ(out.str(), std::string(buffer.begin() + 1, buffer.begin() + 1 + ImageBytes));
}

}  // namespace
}  // namespace qelt::image
