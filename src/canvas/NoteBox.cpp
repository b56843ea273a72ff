/*
 * Paints a translucent widget as an antialiased rounded panel, filled almost opaque and outlined,
 * with a drop-shadow effect set up in the constructor.
 */
#include "canvas/NoteBox.h"
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kRadius = 8;
constexpr double kBorder = 1.6;
} // namespace

NoteBox::NoteBox(QWidget* parent) : QWidget(parent)
{
    // The corners outside the rounded path stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.55f));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);   // below the panel
    setGraphicsEffect(shadow);
}

void NoteBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen width, so the stroke, which is centred on the path, stays inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2);
    QPainterPath path;
    path.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(path, QColor::fromRgbF(0.09f, 0.09f, 0.11f, 0.96f));
    p.setPen(QPen(QColor::fromRgbF(0.23f, 0.51f, 0.96f, 1.0f), kBorder));
    p.drawPath(path);
}
