/*
 * Tests FrameTiles, which keeps a picture of the whole frame and paints the requested part from
 * it, against painting each frame from scratch with paintFrame. Scene builds random marks and
 * random edits from a seeded generator, so each case repeats exactly, and wholeFrame always builds
 * the full bounds at the fixed kNow. Pixel comparisons allow kTolerance per channel. Further tests
 * check that the region tiles.paint reports covers the whole canvas after a new size, ratio or
 * background, that drawCanvas reports where a moved pin's steps were and are now, that each step
 * stays inside stepPaintBounds, and that darkening outside spotlight holes does not depend on the
 * hole.
 */
#include "canvas/CanvasFrame.h"
#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/FrameTiles.h"
#include "canvas/StepImageCache.h"
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A fixed time, so flash deadlines set from it behave the same in every pass.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);

// Where two pictures differ by more than tolerance in any channel: the first such pixel, or none.
std::optional<QPoint> firstDifference(const QImage& a, const QImage& b, int tolerance, const QRect& within)
{
    // Scans rows, then columns, inside within with both edges inclusive. Because pixel() works in
    // physical pixels, within must be given in those.
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                return QPoint(x, y);
        }
    return std::nullopt;
}

// The image holds size times ratio physical pixels and is marked with that ratio, so painting in
// canvas units is scaled up. It is filled transparent, so unpainted pixels read as 0.
QImage blank(QSizeF size, double ratio)
{
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The frame painted step by step straight onto a clear canvas with no kept frame picture; callouts from
// pictures of their own only when cache is given (a fresh one: nothing carried over from earlier passes).
QImage fromScratch(const CanvasFrame& frame, double ratio, StepImageCache* cache = nullptr)
{
    // The reference has no FrameTiles and no earlier frame, so every step is painted afresh.
    QImage image = blank(frame.bounds, ratio);
    QPainter painter(&image);
    paintFrame(painter, frame, cache);
    return image;
}

// Pools for random colours and texts; the texts mix scripts and punctuation, include a label long
// enough to wrap, and include an empty string.
const QStringList kColors = {QStringLiteral("red"), QStringLiteral("yellow"), QStringLiteral("cyan")};
const QStringList kTexts = {QStringLiteral("Save | Cancel"), QStringLiteral("fj ƒ Wy — “quoted”"),
                            QStringLiteral("设置 Einstellungen"), QStringLiteral("a label long enough to wrap onto more lines"),
                            QString()};

// Random marks and canvas state, and random edits of them, over an 800x600 canvas.
class Scene {
public:
    // Seeding the generator makes every scene and every sequence of edits repeat for a given seed.
    explicit Scene(quint32 seed) : rng(seed) { model.boundsSize = QSizeF(800, 600); }

    CanvasModel model;

    // Coordinates run from 30 below zero to 30 past the limit, so marks may stick out over the
    // canvas edge.
    int coord(int limit) { return rng.bounded(-30, limit + 30); }
    QString any(const QStringList& l) { return l[rng.bounded(int(l.size()))]; }

    ActionItem randomMark()
    {
        const int id = model.nextId++;
        // Five cases, with boxes taking two of them, so boxes are twice as likely as each other
        // kind.
        switch (rng.bounded(5)) {
        case 0: {
            PinRecord pin(id, coord(800), coord(600), any(kTexts));
            if (rng.bounded(2))
                pin.note = any(kTexts);
            if (rng.bounded(2)) {
                pin.windowOwner = QStringLiteral("Editor");
                pin.windowTitle = any(kTexts);
            }
            return pin;
        }
        case 1:
            // Widths are 2, 4 or 6.
            return ArrowRecord{id, coord(800), coord(600), coord(800), coord(600), any(kColors), 2 * rng.bounded(1, 4)};
        case 2:
        case 3: {
            static const QStringList shapes = {QStringLiteral("rect"), QStringLiteral("ellipse"), QStringLiteral("spotlight")};
            return BoxRecord{id, coord(800), coord(600), rng.bounded(1, 300), rng.bounded(1, 200), any(kColors),
                             2 * rng.bounded(1, 4), any(shapes), std::nullopt};
        }
        default:
            return TextRecord{id, coord(800), coord(600), rng.bounded(20, 240), rng.bounded(16, 90), any(kTexts),
                              any(kColors)};
        }
    }

    void edit()
    {
        // The target index is the selected mark half the time when the selection is in range,
        // otherwise a random mark. On an empty list it is 0, and every case that uses i first
        // checks n.
        const int n = int(model.items.size());
        // edits go to the selected mark half of the time, as they do on the canvas
        const int i = model.selectedIndex && *model.selectedIndex < n && rng.bounded(2) ? *model.selectedIndex
                    : n                                                                ? rng.bounded(n)
                                                                                       : 0;
        // Twelve kinds of edit; the default case toggles the rubber band.
        switch (rng.bounded(12)) {
        case 0:
            model.items.append(randomMark());
            break;
        case 1:
            if (n) {
                model.items.removeAt(i);
                // The selection is cleared because the indexes after i shift down.
                model.selectedIndex.reset();
            }
            break;
        case 2:   // move by a little or a lot
        case 3: {
            if (!n)
                break;
            // Half of the moves are by at most 1 pixel and half by up to 150.
            const int d = rng.bounded(2) ? 1 : 150;
            const int dx = rng.bounded(-d, d + 1);
            const int dy = rng.bounded(-d, d + 1);
            std::visit(
                [&](auto& m) {
                    using T = std::decay_t<decltype(m)>;
                    if constexpr (std::is_same_v<T, ArrowRecord>) {
                        m.fromX += dx, m.fromY += dy, m.toX += dx, m.toY += dy;
                    } else {
                        m.x += dx, m.y += dy;
                    }
                },
                model.items[i]);
            break;
        }
        case 4:   // resize
            if (n)
                std::visit(
                    [&](auto& m) {
                        using T = std::decay_t<decltype(m)>;
                        // Arrows change only their end x, pins have no size and are left alone,
                        // and other marks change width, kept at 1 or more.
                        if constexpr (std::is_same_v<T, ArrowRecord>)
                            m.toX += rng.bounded(-40, 41);
                        else if constexpr (!std::is_same_v<T, PinRecord>)
                            m.w = std::max(1, m.w + rng.bounded(-40, 41));
                    },
                    model.items[i]);
            break;
        case 5:   // note, label text
            if (n) {
                if (auto* pin = std::get_if<PinRecord>(&model.items[i]))
                    pin->note = any(kTexts);
                else if (auto* text = std::get_if<TextRecord>(&model.items[i]))
                    text->text = any(kTexts);
            }
            break;
        case 6:
            if (n && rng.bounded(3))
                model.selectedIndex = i;
            else
                model.selectedIndex.reset();
            break;
        case 7:   // spotlight on or off
            if (n)
                if (auto* box = std::get_if<BoxRecord>(&model.items[i]))
                    box->shape = box->shape == QStringLiteral("spotlight") ? QStringLiteral("rect") : QStringLiteral("spotlight");
            break;
        case 8:
            if (rng.bounded(3))
                model.hoverPoint = QPointF(coord(800), coord(600));
            else
                model.hoverPoint.reset();
            break;
        case 9:
            if (model.flashText) {
                model.flashText.reset();
            } else {
                model.flashText = any(kTexts);
                // The flash lasts two seconds past kNow, so every frame built at kNow shows it.
                model.flashUntil = kNow.addSecs(2);
            }
            break;
        case 10:
            model.noticeBanner = model.noticeBanner.isEmpty() ? any(kTexts) : QString();
            break;
        default:   // the rubber band of a mark being drawn
            if (model.draftFrom) {
                model.draftFrom.reset();
                model.draftTo.reset();
            } else {
                // drawMode 1 to 4, each giving a different kind of draft.
                model.drawMode = rng.bounded(1, 5);
                model.draftFrom = QPointF(coord(800), coord(600));
                model.draftTo = QPointF(coord(800), coord(600));
            }
            break;
        }
    }

private:
    QRandomGenerator rng;
};

CanvasFrame wholeFrame(const CanvasModel& model)
{
    return buildFrame(model, QRectF(QPointF(0, 0), model.boundsSize), kNow, std::nullopt);
}

// Paints one step alone onto a clear canvas.
QImage stepAlone(const CanvasFrame& frame, const DrawStep& step, StepImageCache* cache)
{
    // A frame with only this step, keeping the bounds and background, painted at ratio 1.
    CanvasFrame one;
    one.bounds = frame.bounds;
    one.background = frame.background;
    one.steps = {step};
    return [&] {
        QImage image = blank(frame.bounds, 1);
        QPainter painter(&image);
        paintFrame(painter, one, cache);
        return image;
    }();
}

// Blending a ready picture rounds once more than painting its parts straight onto the canvas.
constexpr int kTolerance = 2;

// Over 60 passes of random edits, tiles.paint with a random dirty rect must do three things. Its
// kept picture must equal painting from scratch, the shown image must match that picture inside
// the dirty rect, and every other pixel must stay clear. The cases vary the ratio, the seed and
// whether callout pictures come from a cache.
TEST(RenderTiles, KeptTilesMatchPaintingFromScratchAcrossRandomEdits)
{
    struct Case {
        const char* what;
        double ratio;
        quint32 seed;
        bool pictures;   // pin glyphs and callouts from kept pictures
    };
    for (const Case& c : {Case{"whole pixels", 1, 1, true}, Case{"whole pixels, other scenes", 1, 7, true},
                          Case{"whole pixels, no kept pictures", 1, 9, false},
                          Case{"whole pixels, no kept pictures, other scenes", 1, 7, false}, Case{"double density", 2, 3, true}}) {
        SCOPED_TRACE(c.what);
        Scene scene(c.seed);
        for (int i = 0; i < 14; ++i)
            scene.model.items.append(scene.randomMark());
        FrameTiles tiles;
        StepImageCache cache;
        // pick shares the scene's seed but is a separate generator, so drawing dirty rects does
        // not change the random numbers the edits get.
        QRandomGenerator pick(c.seed);
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            const CanvasFrame frame = wholeFrame(scene.model);
            // a redraw of a random part of the canvas: that part shows the frame, the rest stays clear
            const QRect dirty(pick.bounded(-50, 700), pick.bounded(-50, 500), pick.bounded(1, 500), pick.bounded(1, 400));
            QImage shown = blank(frame.bounds, c.ratio);
            {
                QPainter painter(&shown);
                // canServe must accept a painter on this image, or the kept-tiles path would not
                // be the one under test.
                ASSERT_TRUE(FrameTiles::canServe(painter));
                tiles.paint(painter, frame, dirty, c.pictures ? &cache : nullptr);
            }
            // with kept callout pictures the reference takes its pictures fresh: a step the canvas edge cuts
            // differs a little between a picture and direct painting, whatever the tiles do
            StepImageCache fresh;
            const QImage want = fromScratch(frame, c.ratio, c.pictures ? &fresh : nullptr);
            const QRect all(QPoint(0, 0), want.size());
            const std::optional<QPoint> kept = firstDifference(tiles.picture(), want, kTolerance, all);
            ASSERT_FALSE(kept) << "kept picture differs at " << kept->x() << "," << kept->y();
            // The dirty rect is in canvas units; scaling by the ratio gives physical pixels, for
            // example 10,20 becomes 20,40 at ratio 2.
            const QRect shownArea(dirty.topLeft() * c.ratio, dirty.size() * c.ratio);
            const std::optional<QPoint> inDirty = firstDifference(shown, want, kTolerance, shownArea & all);
            ASSERT_FALSE(inDirty) << "shown part differs at " << inDirty->x() << "," << inDirty->y();
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (!shownArea.contains(x, y)) {
                        ASSERT_EQ(shown.pixel(x, y), 0u) << "painted outside the redraw at " << x << "," << y;
                    }
            scene.edit();
            // A second edit follows every third pass, so some passes see two changes at once.
            if (step % 3 == 0)
                scene.edit();
        }
    }
}

// tiles.paint returns the region it painted again. The test expects the whole canvas on the first
// pass and nothing when the frame is unchanged. It expects the whole canvas again after a ratio
// change, a new background, a same-sized background with other pixels, or a new size.
TEST(RenderTiles, NewSizeRatioOrBackgroundPaintsEverythingAgain)
{
    Scene scene(11);
    for (int i = 0; i < 10; ++i)
        scene.model.items.append(scene.randomMark());
    FrameTiles tiles;
    // Every pass also checks the shown image against painting from scratch at the same ratio.
    const auto pass = [&](double ratio) {
        const CanvasFrame frame = wholeFrame(scene.model);
        QImage shown = blank(frame.bounds, ratio);
        QPainter painter(&shown);
        const QRegion changed = tiles.paint(painter, frame, QRect(QPoint(0, 0), frame.bounds.toSize()), nullptr);
        painter.end();
        EXPECT_FALSE(firstDifference(shown, fromScratch(frame, ratio), kTolerance, QRect(QPoint(0, 0), shown.size())));
        return changed;
    };
    const QRegion whole(QRect(0, 0, 800, 600));
    EXPECT_EQ(pass(1), whole);
    EXPECT_TRUE(pass(1).isEmpty());   // nothing changed, nothing painted
    EXPECT_EQ(pass(2), whole);
    QImage shot(800, 600, QImage::Format_RGB32);
    shot.fill(QColor(10, 120, 200));
    scene.model.bgImage = shot;
    EXPECT_EQ(pass(2), whole);
    shot.fill(QColor(200, 20, 20));   // another screenshot of the same size
    scene.model.bgImage = shot;
    EXPECT_EQ(pass(2), whole);
    scene.model.boundsSize = QSizeF(640, 480);
    scene.model.bgImage.reset();
    // The region is in canvas units, so it is 640 by 480 even at ratio 2.
    EXPECT_EQ(pass(2), QRegion(QRect(0, 0, 640, 480)));
}

// drawCanvas returns the changed region even when its dirty rect is elsewhere. Each step of item
// 0, in both the old and the new frame, clipped to the canvas, must lie inside that region.
TEST(RenderTiles, ChangedAreaCoversAMovedPinAndItsCallouts)
{
    CanvasModel model;
    model.boundsSize = QSizeF(800, 600);
    PinRecord pin(1, 100, 100, QStringLiteral("Save"));
    pin.note = QStringLiteral("a note");
    model.items = {pin, BoxRecord{2, 600, 400, 100, 80, QStringLiteral("red"), 2, QStringLiteral("rect"), std::nullopt}};
    // Clears FrameTiles::shared so that no picture left by an earlier test acts as the previous
    // frame here.
    FrameTiles::shared().clear();
    QImage shown = blank(model.boundsSize, 1);
    QPainter painter(&shown);
    drawCanvas(model, painter, QRectF(0, 0, 800, 600), kNow);
    const CanvasFrame before = wholeFrame(model);
    std::get<PinRecord>(model.items[0]).x = 400;
    // a redraw somewhere else still reports where the pin was and is, so the view can show it
    const QRegion changed = drawCanvas(model, painter, QRectF(700, 0, 10, 10), kNow);
    const CanvasFrame after = wholeFrame(model);
    for (const CanvasFrame* f : {&before, &after})
        for (const DrawStep& s : f->steps)
            if (s.index == 0) {
                // The second argument is the canvas height, as in the other stepPaintBounds calls.
                EXPECT_TRUE(changed.contains(stepPaintBounds(s, 600).toAlignedRect() & QRect(0, 0, 800, 600)))
                    << int(s.kind);
            }
    // the box did not change and is not painted again
    EXPECT_FALSE(changed.contains(QPoint(650, 160)));
}

TEST(RenderTiles, EveryStepPaintsInsideItsBounds)
{
    for (quint32 seed : {5u, 6u, 8u}) {
        Scene scene(seed);
        for (int i = 0; i < 24; ++i)
            scene.model.items.append(scene.randomMark());
        for (int i = 0; i < 30; ++i)
            scene.edit();
        // Selection, crosshair and flash pill are forced on so that their steps are checked as
        // well.
        scene.model.selectedIndex = 0;
        scene.model.hoverPoint = QPointF(400, 300);
        scene.model.flashText = QStringLiteral("fj ƒ Wy — “quoted” 设置");
        scene.model.flashUntil = kNow.addSecs(1);
        const CanvasFrame frame = wholeFrame(scene.model);
        const QImage clear = blank(frame.bounds, 1);
        StepImageCache cache;
        for (const DrawStep& s : frame.steps) {
            if (s.kind == DrawStep::Kind::Dim || s.kind == DrawStep::Kind::Background)
                continue;   // they cover the whole canvas
            SCOPED_TRACE(int(s.kind));
            const QRect inside = stepPaintBounds(s, frame.bounds.height()).toAlignedRect();
            // Each step is checked both painted directly and taken from a kept picture.
            for (StepImageCache* c : {static_cast<StepImageCache*>(nullptr), &cache}) {
                const QImage painted = stepAlone(frame, s, c);
                for (int y = 0; y < painted.height(); ++y)
                    for (int x = 0; x < painted.width(); ++x)
                        if (!inside.contains(x, y)) {
                            ASSERT_EQ(painted.pixel(x, y), clear.pixel(x, y)) << "at " << x << "," << y;
                        }
            }
        }
    }
}

TEST(RenderTiles, DarkeningAwayFromTheHoleIsTheSameForAnyHole)
{
    // tiles clear of the spotlight's hole keep their pixels when the hole moves or changes colour
    CanvasFrame frame;
    frame.bounds = QSizeF(800, 600);
    // Two Dim steps that differ in hole position, size, colour and width; one hole sits at a
    // fractional position.
    DrawStep dim;
    dim.kind = DrawStep::Kind::Dim;
    dim.rect = QRectF(100, 100, 200, 150);
    dim.color = QColor(Qt::red);
    dim.width = 6;
    DrawStep other = dim;
    other.rect = QRectF(420.5, 300.25, 120, 90);
    other.color = QColor(Qt::cyan);
    other.width = 2;
    const QImage a = stepAlone(frame, dim, nullptr);
    const QImage b = stepAlone(frame, other, nullptr);
    // Each hole's area is taken as the paint bounds of a Spotlight step with the same rect and
    // width.
    DrawStep outline = dim;
    outline.kind = DrawStep::Kind::Spotlight;
    const QRect holeA = stepPaintBounds(outline, 600).toAlignedRect();
    outline.rect = other.rect;
    outline.width = other.width;
    const QRect holeB = stepPaintBounds(outline, 600).toAlignedRect();
    // Outside both holes, the two darkenings must match pixel for pixel.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (!holeA.contains(x, y) && !holeB.contains(x, y)) {
                ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "at " << x << "," << y;
            }
}

} // namespace
