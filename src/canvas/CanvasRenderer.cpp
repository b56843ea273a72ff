/*
 * Turns a CanvasFrame's list of draw steps into QPainter calls, flipping each view point (origin
 * bottom left) into widget coordinates as it is drawn. paintFrame makes one Painting per pass,
 * which sends each step by kind to a drawing method. Pin glyphs, leaders, bubbles and signs can
 * instead go through a StepImageCache: a picture painted once into an offscreen image is blended
 * at the anchor's whole device pixel. The cache is used only when canBlit holds for the painter.
 * drawCanvas builds the frame, refreshes the model's label obstacles, and either paints directly
 * or hands the frame to the shared FrameTiles.
 */
#include "canvas/CanvasRenderer.h"
#include "canvas/CanvasFonts.h"
#include "canvas/CanvasModel.h"
#include "canvas/FrameTiles.h"
#include "canvas/StepImageCache.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

using Kind = DrawStep::Kind;

QColor black(double alpha)
{
    QColor c(Qt::black);
    c.setAlphaF(float(alpha));
    return c;
}

QColor white(double alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

// The colour is taken by value, so only the returned copy gets the new alpha.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// Qt measures dash patterns in pen widths; the styles give them in points.
QPen dashedPen(const QColor& c, double width, double on, double off)
{
    // For example, width 2 with 4 on and 3 off gives the pattern {2, 1.5}. Flat caps keep each
    // dash at its given length, where round or square caps would add half a width at each end.
    QPen pen(c, width);
    pen.setDashPattern({on / width, off / width});
    pen.setDashOffset(0);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

class Painting {
public:
    // The cache is kept only when canBlit holds for this painter. Cosmetic hairlines are used only
    // on a 1:1 device with an identity transform. The three fonts are fetched once for the whole
    // pass.
    Painting(QPainter& p, const CanvasFrame& f, StepImageCache* cache)
        : p(p), frame(f), H(f.bounds.height()), cache(canBlit(p) ? cache : nullptr),
          cosmetic(p.device() && p.device()->devicePixelRatio() == 1 && p.transform().isIdentity()),
          headerFace(headerFont()), signFace(signFont()), numberFace(pinNumberFont())
    {
        // Font keys only serve as parts of cache keys, so they are computed only when a cache is
        // in use and stay empty otherwise.
        if (this->cache) {
            headerKey = headerFace.key();
            signKey = signFace.key();
            numberKey = numberFace.key();
        }
    }

    void step(const DrawStep& s)
    {
        // Spotlight draws only the rounded outline; Dim draws the same outline after darkening
        // everything outside it.
        switch (s.kind) {
        case Kind::Background: background(); break;
        case Kind::Dim: dim(s); break;
        case Kind::Arrow: arrow(s); break;
        case Kind::Box: box(s); break;
        case Kind::Spotlight: spotlightOutline(s.rect, s.color, s.width); break;
        case Kind::TextLabel: textLabel(s); break;
        case Kind::PinGlyph: pinGlyphStep(s); break;
        case Kind::Selection: selection(s); break;
        case Kind::Leader: leaderStep(s); break;
        case Kind::Bubble: bubbleStep(s); break;
        case Kind::Sign: signStep(s); break;
        case Kind::Crosshair: crosshair(s); break;
        case Kind::MessagePill: pill(s); break;
        case Kind::Banner: banner(s); break;
        }
    }

private:
    // Flips the y axis: with H = 600, view y 100 becomes widget y 500.
    QPointF pt(QPointF v) const { return QPointF(v.x(), H - v.y()); }

    // Ready pictures are blended whole-pixel aligned, which draws exactly what painting the step would only
    // while the device is reached by a plain shift and nothing changes how a picture blends.
    static bool canBlit(QPainter& p)
    {
        return p.device() && p.deviceTransform().type() <= QTransform::TxTranslate
            && p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1.0;
    }

    // A 1-point line. On a 1:1 device the cosmetic pen draws the same pixels and skips the stroker, which is
    // most of the frame time with hundreds of leaders and sign outlines.
    QPen hairPen(const QColor& c) const
    {
        QPen pen(c, 1);
        pen.setCosmetic(cosmetic);
        return pen;
    }

    // Paints a step through the cache: its picture, painted by `paint` the first time, is blended with its
    // anchor's device pixel. The picture holds `bounds` (widget coordinates) and depends on the key and the
    // anchor's fraction of a pixel only.
    template <class Paint>
    void throughCache(StepImageKey key, QPointF anchor, const QRectF& bounds, Paint paint)
    {
        // The anchor in device pixels is split into a whole pixel and a fraction. At device x 10.3
        // the fraction 0.3 goes into the key, so the same step anchored at 20.3 reuses the
        // picture, while one at 20.5 gets its own.
        const QTransform& t = p.deviceTransform();
        const QPointF dev = anchor + QPointF(t.dx(), t.dy());
        const double ax = std::floor(dev.x());
        const double ay = std::floor(dev.y());
        key.fx = dev.x() - ax;
        key.fy = dev.y() - ay;
        key.cosmetic = cosmetic;
        const StepImage* picture = cache->find(key);
        if (!picture) {
            // On a miss, the picture covers the bounds in device pixels, rounded outward to whole
            // pixels. It is at least 1×1, so empty bounds still yield a valid image.
            const QRectF devBounds = bounds.translated(t.dx(), t.dy());
            const int ox = int(std::floor(devBounds.left()));
            const int oy = int(std::floor(devBounds.top()));
            QImage image(std::max(1, int(std::ceil(devBounds.right())) - ox),
                         std::max(1, int(std::ceil(devBounds.bottom())) - oy), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter ip(&image);
                ip.setRenderHints(p.renderHints());
                // The shift makes painting in widget coordinates land in the image, with device
                // pixel (ox, oy) at the image's origin.
                ip.translate(t.dx() - ox, t.dy() - oy);
                paint(ip);
            }
            // The offset is stored relative to the anchor's whole pixel. A later hit at another
            // whole-pixel anchor with the same fraction therefore places the picture correctly.
            picture = &cache->insert(key, StepImage{std::move(image), QPoint(ox - int(ax), oy - int(ay))});
        }
        // drawImage goes through the painter's device transform, which canBlit limits to a shift.
        // The shift is subtracted here because the transform adds it back.
        p.drawImage(QPointF(ax + picture->offset.x() - t.dx(), ay + picture->offset.y() - t.dy()), picture->image);
    }
    QRectF rect(const QRectF& v) const { return viewToWidgetRect(v, H); }

    void fillRounded(const QRectF& r, double radius, const QColor& c)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(rect(r), radius, radius);
    }

    // Text whose box has its bottom-left corner at the view point o.
    void textAt(QPointF o, const QSizeF& size, const QString& text) { textAt(p, o, size, text); }
    // Takes o as the bottom-left of the text box in view coordinates and turns it into the widget
    // rectangle's top-left.
    void textAt(QPainter& p, QPointF o, const QSizeF& size, const QString& text) const
    {
        p.drawText(QRectF(o.x(), H - o.y() - size.height(), size.width() + 1, size.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }

    // Text wrapped inside a view rectangle and cut at its edges.
    void textIn(const QRectF& v, const QString& text)
    {
        // IntersectClip keeps any clip the painter already has, such as a tile region; save and
        // restore drop the extra clip afterwards.
        const QRectF r = rect(v);
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        p.restore();
    }

    void background()
    {
        // Without a background image nothing is drawn, and the pixels beneath stay as they are.
        if (frame.background)
            p.drawImage(QRectF(QPointF(0, 0), frame.bounds), *frame.background);
    }

    void spotlightOutline(const QRectF& r, const QColor& c, double width)
    {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, width));
        p.drawRoundedRect(rect(r), 8, 8);
    }

    void dim(const DrawStep& s)
    {
        // With odd-even filling, the rounded rectangle becomes a hole in the whole-canvas
        // rectangle. Only the area outside the spotlight is darkened, at 45% black.
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(QRectF(QPointF(0, 0), frame.bounds));
        path.addRoundedRect(rect(s.rect), 8, 8);
        p.fillPath(path, black(0.45));
        spotlightOutline(s.rect, s.color, s.width);
    }

    void arrow(const DrawStep& s)
    {
        const QPointF a = s.a;
        const QPointF b = s.b;
        const double w = s.width;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(black(0.55), w + 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(pt(a), pt(b));
        p.setPen(QPen(s.color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(pt(a), pt(b));
        // The head's two back corners lie len before b, at ±0.42 rad from the line's direction.
        // With width 2, len is 15. Angles are worked out in view coordinates and only then
        // flipped, so the head stays aligned with the shaft.
        const double theta = std::atan2(b.y() - a.y(), b.x() - a.x());
        const double len = 3.5 * w + 8;
        const QPointF head[3] = {
            pt(b),
            pt(b - len * QPointF(std::cos(theta - 0.42), std::sin(theta - 0.42))),
            pt(b - len * QPointF(std::cos(theta + 0.42), std::sin(theta + 0.42))),
        };
        p.setPen(Qt::NoPen);
        p.setBrush(s.color);
        p.drawPolygon(head, 3);
    }

    void box(const DrawStep& s)
    {
        const QRectF r = rect(s.rect);
        // A 16% tint fills the rectangle, then the outline is drawn: an ellipse for shape
        // "ellipse", a rounded rectangle for anything else.
        p.fillRect(r, withAlpha(s.color, 0.16));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s.color, s.width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        if (s.shape == QStringLiteral("ellipse"))
            p.drawEllipse(r);
        else
            p.drawRoundedRect(r, 4, 4);
    }

    void textLabel(const DrawStep& s)
    {
        fillRounded(s.rect, 4, black(0.62));
        p.setFont(labelFont());
        p.setPen(s.color);
        textIn(s.rect.adjusted(6, 3, -6, -3), s.text);
    }

    void pinGlyphStep(const DrawStep& s)
    {
        // The number's size is measured before the branch, because both paths draw with it and the
        // cached picture's bounds depend on it.
        const QSizeF t = textSize(numberFace, s.text);
        if (!cache)
            return pinGlyph(p, s, t);
        const QPointF c = pt(s.a);
        // The bounds are the 22-point white disc around the centre, united with the number's box
        // and grown by 3 for antialiased edges.
        const QRectF bounds = QRectF(c.x() - 11, c.y() - 11, 22, 22)
                                  .united(QRectF(c.x() - t.width() / 2, c.y() - t.height() / 2, t.width() + 1, t.height()))
                                  .adjusted(-3, -3, 3, 3);
        // The key holds kind, text, font and colour but no position. Identical pins anywhere share
        // a picture, apart from the fraction throughCache adds.
        StepImageKey key;
        key.kind = int(Kind::PinGlyph);
        key.text = s.text;
        key.fontKey = numberKey;
        key.color = s.color.rgba();
        throughCache(key, c, bounds, [&](QPainter& ip) { pinGlyph(ip, s, t); });
    }

    void pinGlyph(QPainter& p, const DrawStep& s, const QSizeF& t) const
    {
        const QPointF c = pt(s.a);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(c, 11, 11);
        p.setBrush(s.color);
        p.drawEllipse(c, 9, 9);
        p.setFont(numberFace);
        p.setPen(Qt::white);
        // The number is centred on the pin: its box's bottom-left sits half its size below and
        // left of the centre in view coordinates.
        textAt(p, QPointF(s.a.x() - t.width() / 2, s.a.y() - t.height() / 2), t, s.text);
    }

    void selection(const DrawStep& s)
    {
        p.setBrush(Qt::NoBrush);
        // Shapes "oval", "dashed" and "solid" draw an outline; any other shape draws none, but the
        // handles are still drawn.
        if (s.shape == QStringLiteral("oval")) {
            p.setPen(QPen(s.color, s.width));
            p.drawEllipse(rect(s.rect));
        } else if (s.shape == QStringLiteral("dashed")) {
            p.setPen(dashedPen(s.color, s.width, 4, 3));
            p.drawRect(rect(s.rect));
        } else if (s.shape == QStringLiteral("solid")) {
            p.setPen(QPen(s.color, s.width));
            p.drawRect(rect(s.rect));
        }
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(s.color);
        // Each handle is a 10×10 square centred on its point, filled with the step colour and
        // outlined in 1.5-point black.
        for (const QPointF& h : s.handles)
            p.drawRect(rect(QRectF(h.x() - 5, h.y() - 5, 10, 10)));
    }

    // Long antialiased lines go to the raster engine's thread pool, and waiting for it costs more than the
    // line; a ready picture is blended on this thread.
    void leaderStep(const DrawStep& s)
    {
        if (!cache)
            return leader(p, s);
        const QPointF a = pt(s.a);
        const QPointF b = pt(s.b);
        StepImageKey key;
        key.kind = int(Kind::Leader);
        // A leader is one white hairline, so its picture depends only on the vector from a to b;
        // its position comes from the anchor a.
        key.w = b.x() - a.x();
        key.h = b.y() - a.y();
        throughCache(key, a, QRectF(a, b).normalized().adjusted(-2, -2, 2, 2), [&](QPainter& ip) { leader(ip, s); });
    }

    void leader(QPainter& p, const DrawStep& s) const
    {
        p.setPen(hairPen(white(0.85)));
        p.drawLine(pt(s.a), pt(s.b));
    }

    void bubbleStep(const DrawStep& s)
    {
        if (!cache)
            return bubble(p, s);
        StepImageKey key;
        key.kind = int(Kind::Bubble);
        key.text = s.text;
        key.fontKey = headerKey;
        // The key holds the bubble's size, not its place; the rectangle's widget top-left is the
        // anchor.
        key.w = s.rect.width();
        key.h = s.rect.height();
        const QRectF r = rect(s.rect);
        throughCache(key, r.topLeft(), r.adjusted(-3, -3, 3, 3), [&](QPainter& ip) { bubble(ip, s); });
    }

    void bubble(QPainter& p, const DrawStep& s) const
    {
        p.setPen(Qt::NoPen);
        p.setBrush(black(0.82));
        p.drawRoundedRect(rect(s.rect), 6, 6);
        p.setFont(headerFace);
        p.setPen(Qt::white);
        // The text box's bottom-left is 6 right of and 2 above the bubble's bottom-left in view
        // coordinates.
        textAt(p, QPointF(s.rect.x() + 6, s.rect.y() + 2), textSize(headerFace, s.text), s.text);
    }

    void signStep(const DrawStep& s)
    {
        if (!cache)
            return sign(p, s);
        StepImageKey key;
        key.kind = int(Kind::Sign);
        // Signs are keyed by their lines; they draw no single text.
        key.lines = s.lines;
        key.fontKey = signKey;
        key.w = s.rect.width();
        key.h = s.rect.height();
        const QRectF r = rect(s.rect);
        throughCache(key, r.topLeft(), r.adjusted(-3, -3, 3, 3), [&](QPainter& ip) { sign(ip, s); });
    }

    void sign(QPainter& p, const DrawStep& s) const
    {
        const QRectF r = rect(s.rect);
        // A 72% black fill, then a 25% white hairline along the same rounded edge.
        p.setBrush(black(0.72));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, 8, 8);
        p.setBrush(Qt::NoBrush);
        p.setPen(hairPen(white(0.25)));
        p.drawRoundedRect(r, 8, 8);
        const QFontMetricsF m(signFace);
        p.setFont(signFace);
        p.setPen(Qt::white);
        const double h = s.rect.height();
        for (int i = 1; i <= s.lines.size(); ++i) {
            const QString& line = s.lines[i - 1];
            textAt(p, QPointF(s.rect.x() + 8, s.rect.y() + h - 6 - 18 * i),
                   QSizeF(m.horizontalAdvance(line), m.height()), line);
        }
    }

    void crosshair(const DrawStep& s)
    {
        const QPointF h = s.a;
        p.setBrush(Qt::NoBrush);
        // A faint 1-point dash of 2 on and 6 off.
        p.setPen(dashedPen(white(0.5), 1, 2, 6));
        QPainterPath path;
        // Two 28-point strokes, one horizontal and one vertical, cross at the step's point.
        path.moveTo(pt(QPointF(h.x() - 14, h.y())));
        path.lineTo(pt(QPointF(h.x() + 14, h.y())));
        path.moveTo(pt(QPointF(h.x(), h.y() - 14)));
        path.lineTo(pt(QPointF(h.x(), h.y() + 14)));
        p.drawPath(path);
    }

    void pill(const DrawStep& s)
    {
        // The pill's text box sits 8 right of and 4 above its bottom-left corner, measured in the
        // pill font.
        fillRounded(s.rect, 8, black(0.85));
        const QFont font = pillFont();
        p.setFont(font);
        p.setPen(Qt::white);
        textAt(QPointF(s.rect.x() + 8, s.rect.y() + 4), textSize(font, s.text), s.text);
    }

    void banner(const DrawStep& s)
    {
        // Unlike the other fills, a banner is filled with the step colour, with black text wrapped
        // inside an 8 by 6 inset.
        fillRounded(s.rect, 6, s.color);
        p.setFont(bannerFont());
        p.setPen(Qt::black);
        textIn(s.rect.adjusted(8, 6, -8, -6), s.text);
    }

    QPainter& p;
    const CanvasFrame& frame;
    const double H;
    StepImageCache* const cache;   // none: every step is painted directly
    // True only when hairlines may be cosmetic, as decided in the constructor.
    const bool cosmetic;
    const QFont headerFace;
    const QFont signFace;
    const QFont numberFace;
    // Empty unless a cache is in use.
    QString headerKey;
    QString signKey;
    QString numberKey;
};

} // namespace

QRectF widgetToViewRect(const QRectF& r, double h)
{
    // Reflects a rectangle in the horizontal line at h/2: with h = 600, a rectangle at y 100 of
    // height 50 maps to y 450.
    return QRectF(r.x(), h - r.y() - r.height(), r.width(), r.height());
}

QRectF viewToWidgetRect(const QRectF& r, double h)
{
    // the same reflection both ways
    return widgetToViewRect(r, h);
}

void paintFrame(QPainter& painter, const CanvasFrame& frame, StepImageCache* cache)
{
    // save and restore keep the render hints set here from leaking to the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The cache is told of each new pass before its first lookup.
    if (cache)
        cache->beginPass();
    Painting painting(painter, frame, cache);
    for (const DrawStep& s : frame.steps)
        painting.step(s);
    painter.restore();
}

QRegion drawCanvas(CanvasModel& model, QPainter& painter, const QRectF& dirtyRect, const QDateTime& now)
{
    // The session's app name is asked for only when the model has a controller.
    const std::optional<QString> appName =
        model.controller ? model.controller->sessionAppName() : std::optional<QString>();
    // the kept picture stands for the whole canvas, so its frame holds every mark and not only the dirty ones
    const bool tiled = FrameTiles::canServe(painter);
    const QRectF whole(QPointF(0, 0), model.boundsSize);
    // When tiled, the frame holds the whole canvas; otherwise only the dirty rectangle.
    const CanvasFrame frame = buildFrame(model, tiled ? whole : dirtyRect, now, appName);
    // The obstacles are rebuilt on every pass from the frame's callout layout, replacing the
    // previous list.
    model.labelObstacles.clear();
    model.labelObstacles.reserve(frame.callouts.obstacles.size());
    for (const LayoutRect& o : frame.callouts.obstacles)
        model.labelObstacles.append(QRectF(o.x, o.y, o.w, o.h));
    // The dirty rectangle in widget coordinates, rounded outward to whole pixels.
    const QRect dirty = viewToWidgetRect(dirtyRect, frame.bounds.height()).toAlignedRect();
    if (!tiled) {
        paintFrame(painter, frame, &StepImageCache::shared());
        // When painting directly, exactly the dirty area changed.
        return QRegion(dirty);
    }
    // The tiles return the tiles they repainted, which may reach outside the dirty area.
    return FrameTiles::shared().paint(painter, frame, dirty, &StepImageCache::shared());
}
