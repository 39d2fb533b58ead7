// qelt_floor_convert PICTURE: the least a converter can do, to hold `qelt convert` against.
// Decodes the picture (scaled down by the reader where the format allows it), samples the
// 128 x 64 dots, prints 2048 hex digits. No checks, no options, no exactness.
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qelt_floor_convert PICTURE\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(QSize(337, 167));
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "qelt_floor_convert: %s\n", qPrintable(reader.errorString()));
        return 1;
    }
    char hex[2049];
    int n = 0;
    for (int page = 0; page < 8; ++page) {
        for (int x = 0; x < 128; ++x) {
            unsigned byte = 0;
            for (int k = 0; k < 8; ++k) {
                const QRgb c = image.pixel(x * image.width() / 128, (page * 8 + k) * image.height() / 64);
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
