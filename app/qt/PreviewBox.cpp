/*
 * Turns the preview raster into a QImage once, when it is handed over. Painting and Snapshot then
 * work from that copy, without going back to the Preview. A new ShowRaster replaces the copy and
 * asks for a repaint.
 */
#include "app/qt/PreviewBox.h"

#include <QPainter>

namespace qelt::app {

namespace {
constexpr int BorderPixels = 2;  // 341 x 171 outside, 337 x 167 inside

QImage ToImage(const image::Preview& preview) {
    constexpr int Width = image::Preview::PixelWidth;
    QImage out(Width, image::Preview::PixelHeight, QImage::Format_RGB32);
    const image::Colour* from = preview.Pixels().data();
    // The sizes as constants: QImage's accessors are calls, which kept this loop from vectorizing.
    for (int y = 0; y < image::Preview::PixelHeight; ++y, from += Width) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            const image::Colour c = from[x];
            // The low byte is red: 0x0000FF becomes the QRgb 0xFFFF0000.
            row[x] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        }
    }
    return out;
}
}  // namespace

PreviewBox::PreviewBox(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(BorderPixels);
    setFocusPolicy(Qt::TabFocus);
}

void PreviewBox::ShowRaster(const image::Preview& preview) {
    shown_ = ToImage(preview);
    update();
}

QImage PreviewBox::Snapshot() const { return shown_; }

void PreviewBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Before the first ShowRaster the image is null and just the frame appears.
    painter.drawImage(contentsRect().topLeft(), shown_);
}

}  // namespace qelt::app
