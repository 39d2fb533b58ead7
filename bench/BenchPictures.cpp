/*
 * Paints a fixed set of test pictures with Qt, encodes each one in memory and writes it to a
 * folder for the benchmarks to open. One random generator per picture, seeded from its size, runs
 * through the scene, the noise and the ink in that order, so a draw added or moved changes
 * everything painted after it. The encoded bytes wait in a buffer before they go to disk, which
 * lets an EXIF segment be spliced into them.
 */
#include "bench/BenchPictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>
#include <random>

namespace qelt::bench {

namespace {

QColor RandomColour(std::mt19937& random, int alpha) {
    std::uniform_int_distribution<int> part(0, 255);
    return QColor(part(random), part(random), part(random), alpha);
}

// Gradients under a scatter of shapes: large smooth areas, hard edges and dark and light parts,
// so that the threshold finds both and the encoders cannot take a shortcut.
void PaintScene(QImage& image, std::mt19937& random) {
    const double w = image.width();
    const double h = image.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0.0, QColor(10, 20, 60));
    sky.setColorAt(0.5, QColor(200, 170, 120));
    sky.setColorAt(1.0, QColor(20, 60, 20));
    painter.fillRect(image.rect(), sky);

    // The radius is 0.4 of the shorter side, 432 pixels at 1920 x 1080. Past the last stop the
    // gradient keeps its final colour, which has alpha 0, so filling the whole picture leaves the
    // sky outside the circle as it was.
    QRadialGradient sun(w * 0.7, h * 0.3, std::min(w, h) * 0.4);
    sun.setColorAt(0.0, QColor(255, 250, 220, 230));
    sun.setColorAt(1.0, QColor(255, 250, 220, 0));
    painter.fillRect(image.rect(), sun);

    std::uniform_real_distribution<double> fx(0.0, w), fy(0.0, h), size(0.02, 0.25);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        // Alpha climbs from 90 for the first shape to 208 for the last (90 + 59 * 2), so later
        // shapes hide more, yet what lies below still shows through.
        painter.setBrush(RandomColour(random, 90 + i * 2));
        const double sw = size(random) * w, sh = size(random) * h;
        // The random point is the centre of the shape, so a shape may hang over an edge, where the
        // painter clips it.
        const double x = fx(random) - sw / 2, y = fy(random) - sh / 2;
        switch (i % 3) {
            case 0:
                painter.drawEllipse(QRectF(x, y, sw, sh));
                break;
            case 1:
                painter.drawRect(QRectF(x, y, sw, sh));
                break;
            default: {
                QPolygonF triangle;
                triangle << QPointF(x, y + sh) << QPointF(x + sw / 2, y) << QPointF(x + sw, y + sh);
                painter.drawPolygon(triangle);
            }
        }
    }
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 30; ++i) {
        // The width grows with the picture: 15 pixels at 6000 wide, while 128 / 400 = 0.32 is
        // raised to 1.
        painter.setPen(QPen(RandomColour(random, 255), std::max(1.0, w / 400)));
        painter.drawLine(QPointF(fx(random), fy(random)), QPointF(fx(random), fy(random)));
    }
}

// Sensor noise, as camera pictures have: it is what makes their JPEG files large and slow to decode.
void AddNoise(QImage& image, std::mt19937& random) {
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < image.height(); ++y) {
        // The cast relies on the image being Format_RGB32, as WriteBenchPictures creates it: one
        // 32-bit QRgb per pixel. A format with another pixel size would be read and written
        // wrongly.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One draw shifts all three channels, so the noise changes brightness and hardly the
            // hue. The clamp keeps 252 + 6 at 255; qRgb would otherwise mask 258 down to 2.
            const int n = noise(random);
            auto part = [n](int v) { return std::clamp(v + n, 0, 255); };
            row[x] = qRgb(part(qRed(row[x])), part(qGreen(row[x])), part(qBlue(row[x])));
        }
    }
}

// Black ink over everything, as a logo or a silhouette has: the dots the display shows.
void PaintInk(QImage& image, std::mt19937& random) {
    const double w = image.width();
    const double h = image.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    std::uniform_real_distribution<double> fx(0.0, w), fy(0.0, h), size(0.05, 0.2);
    for (int i = 0; i < 12; ++i) {
        const double sw = size(random) * w, sh = size(random) * h;
        const QRectF cell(fx(random) - sw / 2, fy(random) - sh / 2, sw, sh);
        if (i % 2)
            painter.drawEllipse(cell);
        else
            painter.drawRoundedRect(cell, sw / 6, sh / 6);
    }
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle, so the inset keeps the frame off the edge: at height 64
    // the pen is 2 wide and the inset 1.6, and the ink covers 0.6 to 2.6 pixels from the border.
    painter.setPen(QPen(Qt::black, std::max(1.0, h / 32)));
    painter.drawRect(QRectF(0, 0, w, h).adjusted(h / 40, h / 40, -h / 40, -h / 40));
}

// A JPEG APP1 segment holding an EXIF block with one tag, the orientation.
QByteArray ExifBlock(int orientation) {
    // One field of the TIFF header a row.
    // clang-format off
    const unsigned char tiff[] = {
        'I', 'I', 42, 0, 8, 0, 0, 0,                    // little-endian TIFF header, first IFD at 8
        1, 0,                                           // one entry
        0x12, 0x01, 3, 0, 1, 0, 0, 0,                   // tag 0x0112 Orientation, SHORT, count 1
        static_cast<unsigned char>(orientation), 0, 0, 0,  // its value
        0, 0, 0, 0,                                     // no next IFD
    };
    // clang-format on
    QByteArray payload("Exif\0\0", 6);
    // The size is passed because the block holds zero bytes, at which a plain string append would
    // stop.
    payload.append(reinterpret_cast<const char*>(tiff), sizeof tiff);
    QByteArray segment("\xFF\xE1", 2);
    // The length field counts its own two bytes but not the marker before it: 6 + 26 bytes of
    // payload give 34, stored high byte first as 00 22.
    const int length = static_cast<int>(payload.size()) + 2;
    segment.append(static_cast<char>(length >> 8));
    segment.append(static_cast<char>(length & 0xFF));
    return segment + payload;
}

}  // namespace

const std::vector<BenchPicture>& BenchPictures() {
    // Rows that end at the format keep the default ExifOrientation of 0 and get no EXIF block. The
    // spelling of the format matters twice: QImageWriter takes it, and "jpeg" is compared as text
    // to pick the camera pictures.
    static const std::vector<BenchPicture> pictures{
        {"bmp-128x64", "logo-128x64.bmp", 128, 64, "bmp"},
        {"png-1920x1080", "screen-1920x1080.png", 1920, 1080, "png"},
        {"jpeg-6000x4000", "camera-6000x4000.jpg", 6000, 4000, "jpeg"},
        {"jpeg-8000x6000", "camera-8000x6000.jpg", 8000, 6000, "jpeg"},
        {"jpeg-8000x6000-portrait", "portrait-8000x6000.jpg", 8000, 6000, "jpeg", 6},
    };
    return pictures;
}

std::string PicturePath(const std::string& folder, const BenchPicture& picture) { return folder + "/" + picture.File; }

bool WriteBenchPictures(const std::string& folder, std::string& error) {
    for (const BenchPicture& picture : BenchPictures()) {
        // Equal sizes give equal seeds, and so the two 8000 x 6000 pictures get the same pixels.
        // For 128 x 64 the seed is 128 * 7919 + 64 = 1013696.
        std::mt19937 random(static_cast<std::uint32_t>(picture.Width * 7919 + picture.Height));
        QImage image(picture.Width, picture.Height, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels; the opaque sky that PaintScene lays down first
        // covers them all. The ink has to follow the noise, which would otherwise lift its black
        // by up to 6.
        PaintScene(image, random);
        const bool camera = std::string(picture.Format) == "jpeg";
        if (camera) AddNoise(image, random);
        PaintInk(image, random);

        const std::string path = PicturePath(folder, picture);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, picture.Format);
        if (camera) writer.setQuality(90);
        if (!writer.write(image)) {
            error = path + ": " + writer.errorString().toStdString();
            return false;
        }
        // SOI fills bytes 0 and 1, so the segment lands ahead of all the encoder wrote after it.
        // The pixels stay unturned; only a reader that applies the tag shows the picture upright.
        if (picture.ExifOrientation != 0) bytes.insert(2, ExifBlock(picture.ExifOrientation));  // after SOI
        QFile file(QString::fromStdString(path));
        // A short write fails just as a failed open does. Pictures written before the failure stay
        // in the folder.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            error = path + ": " + file.errorString().toStdString();
            return false;
        }
    }
    return true;
}

}  // namespace qelt::bench
