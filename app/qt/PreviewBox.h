// The picture box: a bordered frame that shows the preview raster pixel for pixel.
#pragma once

#include "image/preview/Preview.h"

#include <QFrame>

namespace qelt::app {

class PreviewBox final : public QFrame {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent);

    // Shows the raster as it is now, until the next call.
    void ShowRaster(const image::Preview& preview);

    // What the box shows, as an image of the inner area.
    QImage Snapshot() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage shown_;
};

}  // namespace qelt::app
