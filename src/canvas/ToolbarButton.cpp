/*
 * Paints a toolbar button by hand: a rounded rectangle filled with background and stroked with
 * borderColor, lightened while pressed. The template image is drawn over it, tinted and centred,
 * and the whole button is dimmed while disabled.
 */
#include "canvas/ToolbarButton.h"
#include "canvas/ToolbarIcons.h"
#include <QPainter>

ToolbarButton::ToolbarButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

QSize ToolbarButton::sizeHint() const
{
    return QSize(34, 32);
}

void ToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);   // held while the session waits
    // the border lies inside the bounds, as a layer's does
    const double inset = borderWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double radius = std::max(0.0, cornerRadius - inset);
    QColor fill = background;
    // A transparent background stays transparent when pressed.
    if (isDown() && fill.alpha() > 0)
        fill = fill.lighter(130);
    p.setBrush(fill);
    // A zero width or fully transparent border draws no outline at all.
    p.setPen(borderWidth > 0 && borderColor.alpha() > 0 ? QPen(borderColor, borderWidth) : QPen(Qt::NoPen));
    p.drawRoundedRect(r, radius, radius);
    if (!image.isNull()) {
        const QSizeF s = image.deviceIndependentSize();
        // The image is centred by its size in points, not in pixels.
        p.drawImage(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), tinted(image, tint));
    }
}
