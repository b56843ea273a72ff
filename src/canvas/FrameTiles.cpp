/*
 * Keeps a picture of the whole canvas split into square tiles and repaints only the tiles whose
 * steps changed since the last pass. paint puts each step of the new frame into every tile its
 * paint bounds (from StepBounds) touch and compares each tile's list with last pass's. It then
 * repaints the changed tiles in the kept image with just the steps that reach them and blends the
 * dirty part onto the painter. A new canvas size, pixel ratio, background image or font set
 * discards the picture and repaints it whole.
 */
#include "canvas/FrameTiles.h"
#include "canvas/CanvasFonts.h"
#include "canvas/CanvasRenderer.h"
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

using Kind = DrawStep::Kind;

// Antialiasing spreads a shape's edge over the next pixel at most.
constexpr double kEdge = 2;

// Every field of a step decides its pixels except the mark's index, which only says whose step it is (a
// renumbered pin shows that in its text). A new field must be compared here as well.
static_assert(sizeof(DrawStep) == 4 + 4 + 16 * 2 + 32 + 16 + 8 + 24 * 4, "compare every field of DrawStep");

bool samePixels(const DrawStep& x, const DrawStep& y)
{
    return x.kind == y.kind && x.a == y.a && x.b == y.b && x.rect == y.rect && x.color == y.color
        && x.width == y.width && x.shape == y.shape && x.text == y.text && x.lines == y.lines
        && x.handles == y.handles;
}

// Glyphs may reach past their advance and line box; half the font's size on each side holds any overhang.
double inkMargin(const QFont& font)
{
    // For example, a 14-pixel font gives 7 + 2 = 9; the pixel size counts as at least 1.
    return std::max(QFontInfo(font).pixelSize(), 1) / 2.0 + kEdge;
}

QRectF grown(const QRectF& r, double m)
{
    return r.adjusted(-m, -m, m, m);
}

QRectF around(QPointF c, double r)
{
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

QRectF unite(const QRectF& a, const QRectF& b)
{
    // Empty rectangles add nothing, so an empty start in the selection case does not stretch the
    // union.
    if (a.isEmpty())
        return b;
    return b.isEmpty() ? a : a.united(b);
}

QRectF pointsRect(std::initializer_list<QPointF> points)
{
    // The smallest rectangle holding every given point, in whatever coordinates they come.
    double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (const QPointF& p : points) {
        l = std::min(l, p.x());
        t = std::min(t, p.y());
        r = std::max(r, p.x());
        b = std::max(b, p.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

QString currentFontsKey()
{
    // The key changes when any of the six fonts changes, which makes paint repaint the whole
    // picture.
    return labelFont().key() + pinNumberFont().key() + pillFont().key() + bannerFont().key() + signFont().key()
         + headerFont().key();
}

// Bounds of the steps of one pass: the fonts and their text widths are looked up once, not per step.
class StepBounds {
public:
    explicit StepBounds(double h)
        : h(h), numberFace(pinNumberFont()), headerFace(headerFont()), signFace(signFont()), pillFace(pillFont()),
          number(numberFace), header(headerFace), sign(signFace), pill(pillFace), numberInk(inkMargin(numberFace)),
          headerInk(inkMargin(headerFace)), signInk(inkMargin(signFace)), pillInk(inkMargin(pillFace))
    {
    }

    QRectF operator()(const DrawStep& s)
    {
        // The step's rectangle in widget coordinates, normalized.
        const QRectF r = viewToWidgetRect(s.rect, h).normalized();
        switch (s.kind) {
        case Kind::Background:
        case Kind::Dim:
            // Background and Dim can touch every pixel, so their bounds reach every tile.
            return QRectF(-1e9, -1e9, 2e9, 2e9);
        case Kind::Arrow: {
            const double theta = std::atan2(s.b.y() - s.a.y(), s.b.x() - s.a.x());
            // Same head geometry as the renderer's arrow, grown by the halo pen's full width plus
            // kEdge, which is more than the half width the halo reaches past the line.
            const double len = 3.5 * s.width + 8;
            const QPointF h1 = s.b - len * QPointF(std::cos(theta - 0.42), std::sin(theta - 0.42));
            const QPointF h2 = s.b - len * QPointF(std::cos(theta + 0.42), std::sin(theta + 0.42));
            return grown(pointsRect({pt(s.a), pt(s.b), pt(h1), pt(h2)}), s.width + 3 + kEdge);
        }
        case Kind::Box:
        case Kind::Spotlight:
            // Grown by the outline pen's full width plus kEdge.
            return grown(r, s.width + kEdge);
        case Kind::TextLabel:
        case Kind::Banner:
            // their texts are cut at the rectangle
            return grown(r, kEdge);
        case Kind::PinGlyph: {
            const QSizeF t(number.advance(s.text), number.height());
            const QPointF c = pt(s.a);
            // Mirrors pinGlyph: the 11-point disc united with the number's box grown by the font's
            // ink margin.
            return around(c, 11 + kEdge).united(
                grown(QRectF(c.x() - t.width() / 2, c.y() - t.height() / 2, t.width() + 1, t.height()), numberInk));
        }
        case Kind::Selection: {
            QRectF b;
            // A selection with an empty rectangle is bounded by its handles alone: half of each
            // 10-point square plus its 1.5-point outline and kEdge.
            if (!s.rect.isEmpty())
                b = grown(r, s.width + kEdge);
            for (const QPointF& hp : s.handles)
                b = unite(b, around(pt(hp), 5 + 1.5 + kEdge));
            return b;
        }
        case Kind::Leader:
            return grown(pointsRect({pt(s.a), pt(s.b)}), kEdge);
        case Kind::Bubble: {
            const QSizeF t(header.advance(s.text), header.height());
            // Uses the same text offset as the renderer's bubble, so the text's overhang is
            // counted.
            return grown(r, kEdge).united(grown(textBox(QPointF(s.rect.x() + 6, s.rect.y() + 2), t), headerInk));
        }
        case Kind::Sign: {
            QRectF b = grown(r, kEdge);
            for (int i = 1; i <= s.lines.size(); ++i) {
                // The same line positions as the renderer's sign.
                const QPointF o(s.rect.x() + 8, s.rect.y() + s.rect.height() - 6 - 18 * i);
                b = b.united(grown(textBox(o, QSizeF(sign.advance(s.lines[i - 1]), sign.height())), signInk));
            }
            return b;
        }
        case Kind::Crosshair:
            // Arms of 14 plus 1 for the pen.
            return around(pt(s.a), 14 + 1 + kEdge);
        case Kind::MessagePill: {
            const QSizeF t(pill.advance(s.text), pill.height());
            return grown(r, kEdge).united(grown(textBox(QPointF(s.rect.x() + 8, s.rect.y() + 4), t), pillInk));
        }
        }
        // Any other kind value is treated as reaching everything.
        return QRectF(-1e9, -1e9, 2e9, 2e9);
    }

private:
    QPointF pt(QPointF v) const { return QPointF(v.x(), h - v.y()); }
    // Text of a step whose box has its bottom-left corner at the view point o.
    QRectF textBox(QPointF o, const QSizeF& size) const
    {
        return QRectF(o.x(), h - o.y() - size.height(), size.width() + 1, size.height());
    }

    const double h;
    const QFont numberFace, headerFace, signFace, pillFace;
    TextWidths number, header, sign, pill;
    const double numberInk, headerInk, signInk, pillInk;
};

} // namespace

QRectF stepPaintBounds(const DrawStep& step, double h)
{
    // Builds a fresh StepBounds for each call, so the fonts are fetched every time; paint keeps
    // one for the whole pass.
    return StepBounds(h)(step);
}

FrameTiles& FrameTiles::shared()
{
    // One instance lives for the program. On the first call it gets an IdleRelease whose callback
    // clears it.
    static FrameTiles tiles;
    if (!tiles.idle)
        tiles.idle = std::make_unique<IdleRelease>([] { tiles.clear(); });
    return tiles;
}

bool FrameTiles::canServe(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    // Serves only with no world transform, plain source-over blending at full opacity, a whole
    // pixel ratio, and a device transform that scales by exactly that ratio and shifts by whole
    // pixels. A ratio of 1.5 is refused.
    if (!device || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0
        || !painter.worldTransform().isIdentity())
        return false;
    const double ratio = device->devicePixelRatioF();
    const QTransform& t = painter.deviceTransform();
    return ratio >= 1 && ratio == std::round(ratio) && t.type() <= QTransform::TxScale && t.m11() == ratio
        && t.m22() == ratio && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
}

void FrameTiles::clear()
{
    image = QImage();
    steps.clear();
    tileSteps.clear();
    bounds = QSizeF();
    ratio = 0;
}

void FrameTiles::reset(const CanvasFrame& frame, double r)
{
    bounds = frame.bounds;
    ratio = r;
    backgroundKey = frame.background ? frame.background->cacheKey() : 0;
    // Tiles are 32 points at a ratio above 1 and 64 otherwise. An 800×600 canvas at ratio 1 gets
    // 13 columns and 10 rows.
    tileSize = ratio > 1 ? 32 : 64;
    columns = std::max(1, int(std::ceil(bounds.width() / tileSize)));
    rows = std::max(1, int(std::ceil(bounds.height() / tileSize)));
    // The image is sized in device pixels; setting its ratio lets painting into it use logical
    // coordinates.
    image = QImage(QSize(int(std::ceil(bounds.width() * ratio)), int(std::ceil(bounds.height() * ratio))),
                   QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    steps.clear();
    tileSteps = QList<QList<Entry>>(columns * rows);
}

QRegion FrameTiles::paint(QPainter& painter, const CanvasFrame& frame, const QRect& dirty, StepImageCache* cache)
{
    if (idle)
        idle->notePass();
    const double r = painter.device()->devicePixelRatioF();
    const QString fonts = currentFontsKey();
    const qint64 bg = frame.background ? frame.background->cacheKey() : 0;
    // Any change that alters every pixel resets the picture; the fonts key is compared here
    // because reset does not store it.
    const bool all = image.isNull() || bounds != frame.bounds || ratio != r || backgroundKey != bg || fontsKey != fonts;
    if (all) {
        reset(frame, r);
        fontsKey = fonts;
    }

    const double H = frame.bounds.height();
    StepBounds boundsOf(H);
    const auto tileRect = [this](int col, int row) {
        return QRect(col * tileSize, row * tileSize, tileSize, tileSize);
    };
    const auto tileRange = [this](double lo, double hi, int count) {
        return std::pair<int, int>(std::clamp(int(std::floor(lo / tileSize)), 0, count - 1),
                                   std::clamp(int(std::floor(hi / tileSize)), 0, count - 1));
    };
    // For each tile, this pass's entries in paint order: the step's index and whether the step is
    // uniform there.
    QList<QList<Entry>> now(columns * rows);
    for (int i = 0; i < frame.steps.size(); ++i) {
        const DrawStep& s = frame.steps[i];
        // Dim is entered in every tile. Tiles clear of the hole, taken with its outline, are
        // marked uniform, so moving the spotlight only repaints tiles its hole touches or used to
        // touch.
        if (s.kind == Kind::Dim) {
            // outside its hole the darkening is the same plain fill whichever spotlight made it
            DrawStep outline = s;
            outline.kind = Kind::Spotlight;
            const QRectF hole = boundsOf(outline);
            for (int row = 0; row < rows; ++row)
                for (int col = 0; col < columns; ++col)
                    now[row * columns + col].append(Entry{i, !QRectF(tileRect(col, row)).intersects(hole)});
            continue;
        }
        const QRectF b = boundsOf(s);
        // Steps wholly outside the canvas are left out of every tile.
        if (b.right() < 0 || b.bottom() < 0 || b.left() > bounds.width() || b.top() > bounds.height())
            continue;
        // tileRange clamps to the grid, so a step partly outside lands in the edge tiles.
        const auto [c0, c1] = tileRange(b.left(), b.right(), columns);
        const auto [r0, r1] = tileRange(b.top(), b.bottom(), rows);
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col)
                now[row * columns + col].append(Entry{i, false});
    }

    QRegion changed;
    QList<bool> used(frame.steps.size(), false);
    for (int t = 0; t < now.size(); ++t) {
        const QList<Entry>& was = tileSteps[t];
        const QList<Entry>& is = now[t];
        // A tile is unchanged only if it has the same number of entries and each matches in order.
        // Uniform entries compare kind only; the others compare every pixel-deciding field. Order
        // matters because later steps paint over earlier ones.
        bool same = !all && was.size() == is.size();
        for (int k = 0; same && k < is.size(); ++k)
            same = was[k].uniform == is[k].uniform
                && (is[k].uniform ? frame.steps[is[k].step].kind == steps[was[k].step].kind
                                  : samePixels(steps[was[k].step], frame.steps[is[k].step]));
        if (same)
            continue;
        // Every step reaching a changed tile has to be painted again.
        changed += tileRect(t % columns, t / columns);
        for (const Entry& e : is)
            used[e.step] = true;
    }
    // Edge tiles can reach past the canvas, so the region is cut to its bounds.
    changed &= QRect(QPoint(0, 0), QSize(int(std::ceil(bounds.width())), int(std::ceil(bounds.height()))));

    if (!changed.isEmpty()) {
        // The partial frame keeps the used steps in their original order, so overlapping steps
        // stack as before.
        CanvasFrame part;
        part.bounds = frame.bounds;
        part.background = frame.background;
        for (int i = 0; i < frame.steps.size(); ++i)
            if (used[i])
                part.steps.append(frame.steps[i]);
        QPainter ip(&image);
        // The clip keeps painting inside the changed tiles. Those tiles are first cleared to
        // transparent with Source, so old pixels do not show through; later drawing blends
        // normally.
        ip.setClipRegion(changed);
        ip.setCompositionMode(QPainter::CompositionMode_Source);
        ip.fillRect(changed.boundingRect(), Qt::transparent);
        ip.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintFrame(ip, part, cache);
    }
    // Kept for the next pass's comparison, even when nothing was repainted.
    steps = frame.steps;
    tileSteps = std::move(now);

    // Only the dirty part inside the image is blended. Its source rectangle is scaled to device
    // pixels: at ratio 2, area (10, 10, 20, 20) reads (20, 20, 40, 40).
    const QRect area = dirty & QRect(QPoint(0, 0), image.deviceIndependentSize().toSize());
    if (!area.isEmpty())
        painter.drawImage(QRectF(area), image,
                          QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
    // Returns the repainted tiles, which may lie outside the dirty area.
    return changed;
}
