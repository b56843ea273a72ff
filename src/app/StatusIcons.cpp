#include "app/StatusIcons.h"
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
QPen stroke(const QColor& ink, double width)
{
    return QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The pin, on the 18-point grid with the origin at the top left: the head is the circle (5, 9, 8, 8) and the
// lines (9, 10)-(9, 4) and (9, 4)-(9, 0) of a bottom-left layout, flipped.
void paintPin(QPainter& p, const QColor& ink)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QRectF(5, 18 - 9 - 8, 8, 8));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(9, 18 - 10), QPointF(9, 18 - 4));
    p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(9, 18 - 4), QPointF(9, 18 - 0));
}

void arrowHead(QPainter& p, const QColor& ink, QPointF tip, double angleDeg)
{
    // A small filled triangle pointing along angleDeg (screen coordinates, y down).
    const double a = qDegreesToRadians(angleDeg);
    const QPointF dir(std::cos(a), std::sin(a));
    const QPointF normal(-dir.y(), dir.x());
    QPainterPath head;
    head.moveTo(tip + dir * 1.6);
    head.lineTo(tip - dir * 1.6 + normal * 2.2);
    head.lineTo(tip - dir * 1.6 - normal * 2.2);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(head, ink);
}

void paintRunning(QPainter& p, const QColor& ink)
{
    const QRectF circle(3, 3, 12, 12);
    p.setPen(stroke(ink, 1.7));
    p.setBrush(Qt::NoBrush);
    // Two arcs of 130 degrees each (Qt counts counter-clockwise from three o'clock in 1/16 degree).
    p.drawArc(circle, 25 * 16, 130 * 16);
    p.drawArc(circle, 205 * 16, 130 * 16);
    // Heads at the arcs' counter-clockwise ends, pointing on around the circle.
    for (double end : {155.0, 335.0}) {
        const double r = qDegreesToRadians(end);
        const QPointF at(9 + 6 * std::cos(r), 9 - 6 * std::sin(r));
        arrowHead(p, ink, at, -end - 90);
    }
}

void paintDone(QPainter& p, const QColor& ink)
{
    p.setPen(stroke(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(9, 9), 7.2, 7.2);
    p.setPen(stroke(ink, 1.8));
    const QPointF check[] = {{5.6, 9.3}, {8.0, 11.8}, {12.5, 6.4}};
    p.drawPolyline(check, 3);
}

void paintFailed(QPainter& p, const QColor& ink)
{
    p.setPen(stroke(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    const QPointF triangle[] = {{9, 1.8}, {16.8, 15.8}, {1.2, 15.8}};
    p.drawPolygon(triangle, 3);
    p.setPen(stroke(ink, 1.8));
    p.drawLine(QPointF(9, 6.6), QPointF(9, 10.8));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(9, 13.4), 1.0, 1.0);
}
} // namespace

QImage statusGlyph(const QString& state, int size, const QColor& ink)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 18.0, size / 18.0);
    if (state == QLatin1String("running"))
        paintRunning(p, ink);
    else if (state == QLatin1String("done"))
        paintDone(p, ink);
    else if (state == QLatin1String("failed"))
        paintFailed(p, ink);
    else
        paintPin(p, ink);
    return image;
}

QImage drawnPin()
{
    return statusGlyph(QStringLiteral("idle"), 18, Qt::black);
}

QIcon statusIconFor(const QString& state, const QColor& ink)
{
    QIcon icon;
    for (int size : {16, 18, 22, 24, 32, 36, 48})
        icon.addPixmap(QPixmap::fromImage(statusGlyph(state, size, ink)));
    return icon;
}
