// qelt_floor_convert PICTURE: the least a converter can do, to hold `qelt convert` against.
// Decodes the picture (scaled down to the preview's size while decoding where the format allows it),
// reads the 128 x 64 dots through the same nearest-pixel mapping as the preview, prints 2048 hex
// digits. No checks and no options; with a scaled decode its dots may differ from qelt's.
#include <QImage>
#include <QImageReader>

#include <cstdio>

namespace {
constexpr int PreviewWidth = 337;
constexpr int PreviewHeight = 167;

// The picture pixel under preview pixel `p` of `span`: the one that holds the pixel's centre.
int SourceOf(int p, int span, int size) { return static_cast<int>((2LL * p + 1) * size / (2LL * span)); }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qelt_floor_convert PICTURE\n");
        return 2;
    }
    QImageReader::setAllocationLimit(0);  // a camera picture decoded whole passes 128 MB
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    reader.setAutoTransform(true);  // a portrait shot shows upright, as in qelt
    // Only JPEG scales while it decodes (libjpeg's reduced-size IDCT); the PNG reader offers the
    // option too but decodes in full and scales afterwards, which is slower than not scaling.
    if (reader.format() == "jpeg") reader.setScaledSize(QSize(PreviewWidth, PreviewHeight));
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "qelt_floor_convert: %s\n", qPrintable(reader.errorString()));
        return 1;
    }
    char hex[2049];
    int n = 0;
    for (int page = 0; page < 8; ++page) {
        for (int x = 0; x < 128; ++x) {
            const int column = SourceOf((x * PreviewWidth + 64) / 128, PreviewWidth, image.width());
            unsigned byte = 0;
            for (int k = 0; k < 8; ++k) {
                const int row = SourceOf(((page * 8 + k) * PreviewHeight + 32) / 64, PreviewHeight, image.height());
                const QRgb c = image.pixel(column, row);
                const unsigned value = qRed(c) + 256u * qGreen(c) + 65536u * qBlue(c);
                byte |= unsigned(value < 10000) << k;
            }
            std::snprintf(hex + n, 3, "%02X", byte);
            n += 2;
        }
    }
    std::puts(hex);
    return 0;
}
