/*
 * Keeps one image and paints it inside the widget at the largest size that fits, keeping its
 * proportions and centring it.
 */
#include "app/ScaledImageView.h"
#include <QPainter>

void ScaledImageView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void ScaledImageView::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    // Centres the fitted rectangle: a 400x300 image in a 200x200 widget fits to 200x150 and is
    // drawn at (0, 25).
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, image_);
}
