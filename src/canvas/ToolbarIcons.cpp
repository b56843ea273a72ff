/*
 * Draws the toolbar's template pictures as white antialiased shapes on transparent images at twice
 * their point size. drawSymbol lays each symbol out on a 16-unit grid scaled to the requested
 * square. The composite pictures build on toolbarIconImage, and tinted recolours any template
 * while keeping its alpha.
 */
#include "canvas/ToolbarIcons.h"
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {
// Every image has twice as many pixels as points, which keeps it sharp on a doubled display.
constexpr double kRatio = 2;

QImage blank(double w, double h)
{
    // Example: 14 points give a 28 x 28 image; a fractional size is truncated by the int
    // conversion.
    QImage img(int(w * kRatio), int(h * kRatio), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // With this ratio the painter works in points, so the drawing code never scales by kRatio
    // itself.
    img.setDevicePixelRatio(kRatio);
    return img;
}

// Draws a symbol into the square (0, 0, s, s), y down.
void drawSymbol(QPainter& p, ToolbarIcon icon, double s, bool bold)
{
    const double u = s / 16.0;   // the shapes are laid out on a 16-unit grid
    // Example: at s 16 a unit is 1 point, so strokes are 1.7 points wide, or 2.2 when bold.
    const double line = (bold ? 2.2 : 1.7) * u;
    QPen pen(Qt::white, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // P and R turn grid coordinates into points, so every shape scales with s.
    auto P = [u](double x, double y) { return QPointF(x * u, y * u); };
    auto R = [u](double x, double y, double w, double h) { return QRectF(x * u, y * u, w * u, h * u); };
    switch (icon) {
    case ToolbarIcon::Select: {
        // A filled pointer whose thin outline rounds its corners.
        const QPolygonF arrow({P(4, 1.5), P(4, 13.5), P(7, 10.6), P(9.2, 15), P(11, 14.1), P(8.9, 9.8), P(12.8, 9.8)});
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::white, 0.8 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(arrow);
        break;
    }
    case ToolbarIcon::Arrow:
        // A diagonal shaft with the head's two strokes meeting at the top right.
        p.drawLine(P(3, 13), P(13, 3));
        p.drawPolyline(QPolygonF({P(6, 3), P(13, 3), P(13, 10)}));
        break;
    case ToolbarIcon::Box:
        p.drawRoundedRect(R(1.5, 3.5, 13, 9), 1.6 * u, 1.6 * u);
        break;
    case ToolbarIcon::Ellipse:
        p.drawEllipse(R(1.5, 3.5, 13, 9));
        break;
    case ToolbarIcon::Spotlight:
        // Four corner brackets with a filled dot in the middle.
        p.drawPolyline(QPolygonF({P(1.5, 5.5), P(1.5, 1.5), P(5.5, 1.5)}));
        p.drawPolyline(QPolygonF({P(10.5, 1.5), P(14.5, 1.5), P(14.5, 5.5)}));
        p.drawPolyline(QPolygonF({P(14.5, 10.5), P(14.5, 14.5), P(10.5, 14.5)}));
        p.drawPolyline(QPolygonF({P(5.5, 14.5), P(1.5, 14.5), P(1.5, 10.5)}));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(P(8, 8), 1.6 * u, 1.6 * u);
        break;
    case ToolbarIcon::Text:
        p.drawRoundedRect(R(1, 2, 14, 12), 2 * u, 2 * u);
        // A peaked stroke with a crossbar inside a rounded frame.
        p.drawPolyline(QPolygonF({P(5, 11.5), P(8, 4.5), P(11, 11.5)}));
        p.drawLine(P(6.2, 9), P(9.8, 9));
        break;
    case ToolbarIcon::Camera:
    case ToolbarIcon::CameraFill: {
        QPainterPath body;
        body.addRoundedRect(R(1, 4.5, 14, 10), 2 * u, 2 * u);
        QPainterPath bump;
        bump.addRoundedRect(R(5, 2.5, 6, 3.5), 1 * u, 1 * u);
        // Uniting the body and the top bump into one path draws a single outline with no seam
        // where they overlap.
        body = body.united(bump);
        if (icon == ToolbarIcon::CameraFill) {
            QPainterPath lens;
            lens.addEllipse(P(8, 9.5), 3 * u, 3 * u);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            // The filled body has the lens cut out as a hole, and a smaller solid dot is then
            // drawn inside that hole.
            p.drawPath(body.subtracted(lens));
            p.drawEllipse(P(8, 9.5), 1.6 * u, 1.6 * u);
        } else {
            p.drawPath(body);
            p.drawEllipse(P(8, 9.5), 2.7 * u, 2.7 * u);
        }
        break;
    }
    case ToolbarIcon::Undo: {
        QPainterPath path(P(4, 6));
        path.lineTo(P(10, 6));
        // The arc starts at the top of its rectangle and sweeps clockwise 180 degrees, from (10,
        // 6) round the right side to (10, 13).
        path.arcTo(R(6.5, 6, 7, 7), 90, -180);
        path.lineTo(P(6, 13));
        p.drawPath(path);
        // The head points left at the start of the stroke, (4, 6).
        p.drawPolyline(QPolygonF({P(7, 3), P(4, 6), P(7, 9)}));
        break;
    }
    case ToolbarIcon::Trash:
        // Lid line, handle, tapering body and two slightly slanted ribs.
        p.drawLine(P(2, 4), P(14, 4));
        p.drawPolyline(QPolygonF({P(6, 4), P(6, 2), P(10, 2), P(10, 4)}));
        p.drawPolyline(QPolygonF({P(3.5, 4), P(4.5, 14.5), P(11.5, 14.5), P(12.5, 4)}));
        p.drawLine(P(6.5, 7), P(6.8, 12));
        p.drawLine(P(9.5, 7), P(9.2, 12));
        break;
    case ToolbarIcon::Xmark:
        p.drawLine(P(3.5, 3.5), P(12.5, 12.5));
        p.drawLine(P(12.5, 3.5), P(3.5, 12.5));
        break;
    case ToolbarIcon::Checkmark:
        p.drawPolyline(QPolygonF({P(2.5, 8.5), P(6.2, 12.5), P(13.5, 3.5)}));
        break;
    case ToolbarIcon::Bolt: {
        // Filled, with a thin outline that rounds its points.
        const QPolygonF bolt({P(9.5, 0.8), P(3, 9.2), P(7.6, 9.2), P(6.5, 15.2), P(13, 6.8), P(8.4, 6.8)});
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::white, 0.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(bolt);
        break;
    }
    }
}
} // namespace

QImage toolbarIconImage(ToolbarIcon icon, double pointSize, bool bold)
{
    QImage img = blank(pointSize, pointSize);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawSymbol(p, icon, pointSize, bold);
    return img;
}

QImage strokeBarImage(double thickness)
{
    QImage img = blank(18, 14);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The bar is centred vertically, and a radius of half the thickness rounds its ends; thickness
    // 3.8 puts it at y 5.1.
    p.drawRoundedRect(QRectF(1, (14 - thickness) / 2, 16, thickness), thickness / 2, thickness / 2);
    return img;
}

QImage slashedCameraImage()
{
    QImage img = blank(20, 18);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A bold 14-point camera, centred at (3, 2) in the 20 x 18 image.
    const QImage camera = toolbarIconImage(ToolbarIcon::Camera, 14, true);
    p.setOpacity(0.9);
    p.drawImage(QPointF((20 - 14) / 2.0, (18 - 14) / 2.0), camera);
    p.setOpacity(1);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Drawn after the camera at full opacity, so the slash stays solid over it.
    p.drawLine(QPointF(2.5, 2.5), QPointF(17.5, 15.5));
    return img;
}

QImage tinted(const QImage& templ, const QColor& tint)
{
    // The copy is premultiplied so the composition below works on the alpha the template carries.
    QImage out = templ.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn keeps the template's alpha and replaces its colour with the tint.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Uses the size in points because the painter on a ratio-2 image works in points.
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), tint);
    return out;
}
