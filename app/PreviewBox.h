// The picture box: a bordered frame that shows the preview raster pixel for pixel.
#pragma once

#include "image/Preview.h"

#include <QFrame>

namespace qelt::app {

class PreviewBox final : public QFrame {
    Q_OBJECT
public:
    PreviewBox(const image::Preview& preview, QWidget* parent);

    // Call after the raster changed.
    void RasterChanged();

    // What the box shows, as an image of the inner area.
    QImage Snapshot() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const image::Preview& preview_;
    QImage shown_;
};

}  // namespace qelt::app
