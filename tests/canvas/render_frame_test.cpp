/*
 * Unit tests for buildFrame, which turns a CanvasModel, a dirty rectangle and a time into a
 * CanvasFrame of ordered DrawSteps, plus tests for the pinNumber and colorNamed helpers. The local
 * Canvas gives the model a chosen bounds size and always builds at the fixed time kNow, so flash
 * deadlines are checked against a known instant. Most tests compare step kinds, indexes,
 * rectangles and texts rather than pixels; kinds and drawnMarks flatten a frame for those
 * comparisons. One test paints through drawCanvas to check the obstacles it leaves in the model.
 */
#include "canvas/CanvasFrame.h"
#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/ColorNamed.h"
#include "canvas/PinNumber.h"
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using Kind = DrawStep::Kind;

// A fixed clock for every frame; flash deadlines are set relative to it, so expiry does not depend
// on when the tests run.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'000'000);

// Builds a red box with border width 4; shape defaults to rect, and passing spotlight makes it a
// spotlight mark.
BoxRecord box(int id, int x, int y, int w, int h, const QString& shape = QStringLiteral("rect"))
{
    return BoxRecord{id, x, y, w, h, QStringLiteral("red"), 4, shape, std::nullopt};
}

// Builds a cyan arrow of width 4 from (x0,y0) to (x1,y1).
ArrowRecord arrow(int id, int x0, int y0, int x1, int y1)
{
    return ArrowRecord{id, x0, y0, x1, y1, QStringLiteral("cyan"), 4};
}

// Model defaults plus a bounds size, 1000 by 800 unless given; frame() with no argument redraws
// the whole bounds.
struct Canvas : CanvasModel {
    Canvas(double w = 1000, double h = 800) { boundsSize = QSizeF(w, h); }
    QRectF all() const { return QRectF(QPointF(0, 0), boundsSize); }
    CanvasFrame frame(const QRectF& dirty) const { return buildFrame(*this, dirty, kNow, std::nullopt); }
    CanvasFrame frame() const { return frame(all()); }
};

// Step kinds in paint order, so a whole frame can be compared with one expected list.
QList<Kind> kinds(const CanvasFrame& f)
{
    QList<Kind> out;
    for (const DrawStep& s : f.steps)
        out.append(s.kind);
    return out;
}

// Item indexes that have steps, in drawing order. Dim steps are left out because the darkening is
// not the mark's own drawing, and negative indexes such as drafts and overlays are skipped.
// Consecutive steps of one mark, such as a pin's glyph, leaders and callouts, count once, but a
// mark whose steps are split by another mark's steps would appear twice.
QList<int> drawnMarks(const CanvasFrame& f)
{
    QList<int> out;
    for (const DrawStep& s : f.steps)
        if (s.index >= 0 && s.kind != Kind::Dim && (out.isEmpty() || out.last() != s.index))
            out.append(s.index);
    return out;
}

// With no items, background, draft, hover, flash or banner, the frame has no steps at all.
TEST(RenderFrame, EmptyCanvasPaintsNothing)
{
    EXPECT_TRUE(Canvas().frame().steps.isEmpty());
}

// Sets one of each layer to check the paint order. The order is background, then the draft's
// rubber band, then the spotlight darkening, then the marks in item order (a pin's glyph followed
// by its leader and bubble), then the flash pill and finally the banner.
TEST(RenderFrame, LayerOrder)
{
    Canvas c;
    c.bgImage = QImage(10, 10, QImage::Format_RGB32);
    c.items = {arrow(1, 10, 10, 200, 200), box(2, 300, 300, 100, 50, QStringLiteral("spotlight")), PinRecord(3, 50, 60, QString())};
    c.draftFrom = QPointF(5, 5);
    c.draftTo = QPointF(50, 40);
    // drawMode 2 makes the draft a box, which is why the second expected kind is Box.
    c.drawMode = 2;
    c.flashText = QStringLiteral("hi");
    // A deadline one millisecond after kNow keeps the pill showing.
    c.flashUntil = kNow.addMSecs(1);
    c.noticeBanner = QStringLiteral("banner");
    const QList<Kind> k = kinds(c.frame());
    const QList<Kind> expected{Kind::Background, Kind::Box /* rubber band */, Kind::Dim, Kind::Arrow, Kind::Spotlight,
                               Kind::PinGlyph, Kind::Leader, Kind::Bubble, Kind::MessagePill, Kind::Banner};
    EXPECT_EQ(k, expected);
    // The rubber band belongs to no item, so its step carries index -1.
    EXPECT_EQ(c.frame().steps[1].index, -1);
}

// Each drawMode maps the draft to a step kind: 1 gives an arrow, 2 a rect box, 3 an ellipse box
// and 4 a spotlight, and 0 falls back to a rect box. The draft runs from (100,100) to (40,160), so
// the box rect is normalised to left 40, top 100, 60 by 60, while the arrow keeps its direction.
TEST(RenderFrame, RubberBandByMode)
{
    struct Case {
        int mode;
        Kind kind;
        QString shape;
    };
    for (const Case& m : {Case{1, Kind::Arrow, {}}, Case{2, Kind::Box, QStringLiteral("rect")},
                          Case{3, Kind::Box, QStringLiteral("ellipse")}, Case{4, Kind::Spotlight, {}},
                          Case{0, Kind::Box, QStringLiteral("rect")}}) {
        SCOPED_TRACE(m.mode);
        Canvas c;
        c.drawMode = m.mode;
        c.curWidth = 2;
        // The draft takes the current colour, so every case expects systemYellow, as colorNamed
        // maps yellow.
        c.curColor = QStringLiteral("yellow");
        c.draftFrom = QPointF(100, 100);
        c.draftTo = QPointF(40, 160);
        const CanvasFrame f = c.frame();
        ASSERT_EQ(f.steps.size(), 1);   // a spotlight draft does not darken
        EXPECT_EQ(f.steps[0].kind, m.kind);
        EXPECT_EQ(f.steps[0].color, systemYellow());
        if (m.kind == Kind::Arrow) {
            EXPECT_EQ(f.steps[0].a, QPointF(100, 100));
            EXPECT_EQ(f.steps[0].b, QPointF(40, 160));
        } else {
            EXPECT_EQ(f.steps[0].rect, QRectF(40, 100, 60, 60));
            EXPECT_EQ(f.steps[0].shape, m.shape);
        }
        if (m.kind == Kind::Spotlight) {
            EXPECT_EQ(f.steps[0].width, 2);   // widths under 3 are drawn 2 wide
        }
    }
    // A draft whose two corners coincide produces no step.
    Canvas same;
    same.draftFrom = same.draftTo = QPointF(10, 10);
    EXPECT_TRUE(same.frame().steps.isEmpty());
}

// Two spotlights give one Dim step. It is painted first, tied to index 0 and uses the first
// spotlight's pixel rect as its hole; the second spotlight draws only its outline.
TEST(RenderFrame, OnlyTheFirstSpotlightDarkens)
{
    Canvas c;
    c.items = {box(1, 10, 10, 50, 50, QStringLiteral("spotlight")), box(2, 100, 100, 50, 50, QStringLiteral("spotlight"))};
    const CanvasFrame f = c.frame();
    int dims = 0;
    for (const DrawStep& s : f.steps)
        if (s.kind == Kind::Dim) {
            ++dims;
            EXPECT_EQ(s.index, 0);
            EXPECT_EQ(s.rect, c.pxRect(10, 10, 50, 50));
        }
    EXPECT_EQ(dims, 1);
    EXPECT_EQ(kinds(f), (QList<Kind>{Kind::Dim, Kind::Spotlight, Kind::Spotlight}));
}

// The selection step comes straight after the selected mark's own step and before later marks, so
// later marks cover it. For an arrow, its handles are the two end points converted by pxToPt.
TEST(RenderFrame, SelectionSitsBetweenItsMarkAndLaterMarks)
{
    Canvas c;
    c.items = {box(1, 10, 10, 50, 50), arrow(2, 0, 0, 90, 90), box(3, 20, 20, 10, 10)};
    c.selectedIndex = 1;
    const CanvasFrame f = c.frame();
    EXPECT_EQ(kinds(f), (QList<Kind>{Kind::Box, Kind::Arrow, Kind::Selection, Kind::Box}));
    EXPECT_EQ(f.steps[2].index, 1);
    EXPECT_EQ(f.steps[2].handles, (QList<QPointF>{c.pxToPt(0, 0), c.pxToPt(90, 90)}));

    // An out-of-range index adds no selection step and leaves the other marks as they were.
    c.selectedIndex = 7;   // outside items: nothing
    EXPECT_EQ(kinds(c.frame()), (QList<Kind>{Kind::Box, Kind::Arrow, Kind::Box}));
}

// The selection outline depends on the kind of mark. A box gets a dashed rect grown by 3 on each
// side and a text label a solid one, both 2 wide; a pin gets a 3-wide oval on a 32-pixel square
// centred on the pin point. In every case the handles are the corners in the order bottom-left,
// bottom-right, top-left, top-right.
TEST(RenderFrame, SelectionDecorations)
{
    Canvas c;
    c.items = {box(1, 100, 100, 40, 20), TextRecord{2, 100, 200, 40, 20, QStringLiteral("t"), QStringLiteral("red")},
               PinRecord(3, 300, 300, QString())};
    struct Case {
        int index;
        QString shape;
        QRectF rect;
        double width;
    };
    const QRectF grownBox = c.pxRect(100, 100, 40, 20).adjusted(-3, -3, 3, 3);
    const QRectF grownLabel = c.pxRect(100, 200, 40, 20).adjusted(-3, -3, 3, 3);
    const QPointF pin = c.pxToPt(300, 300);
    for (const Case& k : {Case{0, QStringLiteral("dashed"), grownBox, 2}, Case{1, QStringLiteral("solid"), grownLabel, 2},
                          Case{2, QStringLiteral("oval"), QRectF(pin.x() - 16, pin.y() - 16, 32, 32), 3}}) {
        SCOPED_TRACE(k.index);
        c.selectedIndex = k.index;
        const CanvasFrame f = c.frame();
        const auto sel = std::find_if(f.steps.begin(), f.steps.end(), [](const DrawStep& s) { return s.kind == Kind::Selection; });
        ASSERT_NE(sel, f.steps.end());
        EXPECT_EQ(sel->shape, k.shape);
        EXPECT_EQ(sel->rect, k.rect);
        EXPECT_EQ(sel->width, k.width);
        EXPECT_EQ(sel->color, systemYellow());
        const QRectF& r = k.rect;
        EXPECT_EQ(sel->handles, (QList<QPointF>{QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()),
                                                QPointF(r.left(), r.top()), QPointF(r.right(), r.top())}));
    }
}

// A 4 by 4 dirty rect near the arrow yields only the arrow's step: the box at (1500,900) and its
// selection are skipped. Once a spotlight exists anywhere, the test expects every mark to be
// emitted again for the same small rect.
TEST(RenderFrame, PartialRedrawSkipsMarksOutsideUnlessASpotlightExists)
{
    Canvas c(2000, 1200);
    c.items = {arrow(1, 10, 10, 40, 40), box(2, 1500, 900, 50, 50)};
    c.selectedIndex = 1;
    const QRectF nearArrow = QRectF(c.pxToPt(20, 20), QSizeF(4, 4));
    EXPECT_EQ(drawnMarks(c.frame(nearArrow)), QList<int>{0});
    EXPECT_EQ(kinds(c.frame(nearArrow)), QList<Kind>{Kind::Arrow});   // nor the box's selection

    c.items.append(box(3, 700, 500, 10, 10, QStringLiteral("spotlight")));
    EXPECT_EQ(drawnMarks(c.frame(nearArrow)), (QList<int>{0, 1, 2}));
}

// A pin's steps follow its glyph: leader, header bubble, leader, then a sign holding the note and
// the ocr text.
TEST(RenderFrame, PinCalloutsFollowTheGlyph)
{
    Canvas c;
    PinRecord pin(5, 400, 300, QStringLiteral("Save"));
    pin.note = QStringLiteral("broken");
    c.items = {arrow(1, 0, 0, 5, 5), pin};
    const CanvasFrame f = c.frame();
    const QList<Kind> k = kinds(f);
    EXPECT_EQ(k.mid(1), (QList<Kind>{Kind::PinGlyph, Kind::Leader, Kind::Bubble, Kind::Leader, Kind::Sign}));
    // The pin's id is 5, but it is the first pin among the items, so the disc shows 1.
    EXPECT_EQ(f.steps[1].text, QStringLiteral("1"));   // the disc shows the ordinal
    // The header shows the id after ⌗ and then the pin's pixel position.
    EXPECT_EQ(f.steps[3].text, QStringLiteral("⌗5  400,300"));
    EXPECT_EQ(f.steps[5].lines, (QStringList{QStringLiteral("✎ broken"), QStringLiteral("ocr: Save")}));
    // a leader ends on the callout's edge nearest the pin
    const DrawStep& leader = f.steps[2];
    EXPECT_EQ(leader.a, c.pxToPt(400, 300));
    // The small margin allows for rounding when the leader's end point is placed on the bubble's
    // edge.
    EXPECT_TRUE(f.steps[3].rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(leader.b));
}

TEST(RenderFrame, PartialRedrawPlacesCalloutsAsAFullRedrawDoes)
{
    // The second pin's callouts dodge the first pin's; a redraw that reaches only the second pin must not
    // put them somewhere else, or pieces of both places would show.
    Canvas c(1600, 900);
    // 24 pins sit 30 pixels apart in one row, each with a long note, so their callouts have to
    // dodge one another.
    for (int i = 0; i < 24; ++i) {
        PinRecord pin(i + 1, 300 + 30 * i, 400, QString());
        pin.note = QStringLiteral("a longer note for pin %1").arg(i);
        c.items.append(pin);
    }
    // The plan from a full redraw is the reference that every partial redraw must match.
    const CalloutPlan full = c.frame().callouts;
    // the first pins lie too far left to be redrawn, but their callouts crowd the later ones
    const CanvasFrame partial = c.frame(QRectF(c.pxToPt(990, 400), QSizeF(2, 2)));
    // Guards the premise that pin 0 lies outside the partial redraw.
    ASSERT_FALSE(drawnMarks(partial).contains(0));
    for (const DrawStep& s : partial.steps) {
        if (s.kind != Kind::Bubble && s.kind != Kind::Sign)
            continue;
        const PinCallouts* p = full.forIndex(s.index);
        ASSERT_NE(p, nullptr);
        // The test takes callouts[0] as the header bubble and callouts[1] as the sign.
        const int which = s.kind == Kind::Bubble ? 0 : 1;
        EXPECT_EQ(s.rect, p->callouts[which].viewRect);
    }
}

// After drawCanvas, labelObstacles holds four rects. The first two are 24 by 24 squares centred on
// each pin in item order, so the pin at (100,100) gives 88 to 112, even though the small dirty
// rect is far from the second pin. The arrow adds no obstacle.
TEST(RenderFrame, ObstaclesHoldEveryPinSquareAndCallout)
{
    Canvas c(2000, 1200);
    c.items = {PinRecord(1, 100, 100, QString()), arrow(2, 0, 0, 1, 1), PinRecord(3, 1800, 1000, QString())};
    QImage image(2000, 1200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // a redraw far from the second pin still seeds its square
    drawCanvas(c, painter, QRectF(c.pxToPt(100, 100), QSizeF(1, 1)), kNow);
    ASSERT_EQ(c.labelObstacles.size(), 4);
    EXPECT_EQ(c.labelObstacles[0], QRectF(88, 88, 24, 24));
    EXPECT_EQ(c.labelObstacles[1], QRectF(1788, 988, 24, 24));
}

// A hover point alone gives a crosshair, but not once a draft has started. A flash counts as
// expired when flashUntil equals kNow. The pill is centred horizontally, at 400 on an 800-wide
// canvas, with its top at 104.
TEST(RenderFrame, CrosshairPillAndBanner)
{
    Canvas c(800, 600);
    c.hoverPoint = QPointF(50, 60);
    EXPECT_EQ(kinds(c.frame()), QList<Kind>{Kind::Crosshair});
    c.draftFrom = QPointF(1, 1);   // no crosshair while drawing
    EXPECT_TRUE(c.frame().steps.isEmpty());
    c.draftFrom.reset();
    c.hoverPoint.reset();

    c.flashText = QStringLiteral("hello");
    c.flashUntil = kNow;   // expired at the deadline itself
    EXPECT_TRUE(c.frame().steps.isEmpty());
    c.flashUntil = kNow.addMSecs(10);
    const DrawStep pill = c.frame().steps.value(0);
    EXPECT_EQ(pill.kind, Kind::MessagePill);
    EXPECT_EQ(pill.rect.y(), 104);   // above the hint pill
    EXPECT_DOUBLE_EQ(pill.rect.center().x(), 400);
    c.flashText.reset();

    struct Case {
        double width;
        double bannerWidth;
    };
    // The banner sits 12 from the left, has its top 40 above the bottom edge (560 on a 600-tall
    // canvas) and is 28 tall. Its width is the canvas width less 24 (776 for 800), capped at 860
    // on a wide canvas.
    for (const Case& b : {Case{800, 776}, Case{1920, 860}}) {
        Canvas w(b.width, 600);
        w.noticeBanner = QStringLiteral("n");
        const DrawStep banner = w.frame().steps.value(0);
        EXPECT_EQ(banner.kind, Kind::Banner);
        EXPECT_EQ(banner.rect, QRectF(12, 560, b.bannerWidth, 28));
    }
}

// pinNumber counts only pins, in item order: id 3 is the first pin and id 6 the third. An unknown
// id comes back as itself, and after the pin with id 3 is removed, the later pins move up by one.
TEST(PinNumber, OrdinalAmongPins)
{
    const QList<ActionItem> items{arrow(1, 0, 0, 1, 1), arrow(2, 0, 0, 1, 1), PinRecord(3, 0, 0, QString()),
                                  box(4, 0, 0, 1, 1), PinRecord(5, 0, 0, QString()), PinRecord(6, 0, 0, QString())};
    EXPECT_EQ(pinNumber(items, 3), 1);
    EXPECT_EQ(pinNumber(items, 5), 2);
    EXPECT_EQ(pinNumber(items, 6), 3);
    EXPECT_EQ(pinNumber(items, 42), 42);   // no such pin: the id itself
    QList<ActionItem> afterDelete = items;
    afterDelete.removeAt(2);
    EXPECT_EQ(pinNumber(afterDelete, 5), 1);
    EXPECT_EQ(pinNumber(afterDelete, 6), 2);
}

// Only lowercase yellow and cyan have colours of their own; every other name, including empty and
// differently cased ones, falls back to systemRed.
TEST(ColorNamed, NamesAndFallback)
{
    EXPECT_EQ(colorNamed(QStringLiteral("yellow")), systemYellow());
    EXPECT_EQ(colorNamed(QStringLiteral("cyan")), systemTeal());
    for (const char* other : {"red", "", "blue", "Yellow"})
        EXPECT_EQ(colorNamed(QString::fromLatin1(other)), systemRed()) << other;
}

} // namespace
