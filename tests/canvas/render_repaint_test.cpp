/*
 * Tests redrawRectWithCallouts, which widens a redraw rectangle to cover callouts whose placement
 * changed after the last painted pass. Canvas::paint draws the whole 1600 by 900 bounds through
 * drawCanvas, giving later calls a painted pass to compare against.
 */
#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/RepaintRegion.h"
#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct Canvas : CanvasModel {
    Canvas() { boundsSize = QSizeF(1600, 900); }
    void paint()
    {
        QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        drawCanvas(*this, painter, QRectF(0, 0, 1600, 900));
    }
};

TEST(RenderRepaint, NothingExtraWhileNoCalloutMoved)
{
    Canvas c;
    c.items = {PinRecord(1, 100, 100, QStringLiteral("x")), PinRecord(2, 300, 300, QString())};
    c.paint();
    // With nothing changed since the paint, the hover rect comes back exactly as given.
    const QRectF hover(10, 10, 36, 36);
    EXPECT_EQ(redrawRectWithCallouts(c, hover), hover);
}

TEST(RenderRepaint, MovingAPinCoversEveryCalloutThatMoved)
{
    Canvas c;
    for (int i = 0; i < 8; ++i) {
        PinRecord pin(i + 1, 400 + 40 * i, 300, QString());
        pin.note = QStringLiteral("note number %1").arg(i);
        c.items.append(pin);
    }
    c.paint();
    const CalloutPlan before = planCallouts(c, std::nullopt);
    // Moving pin 0 into the row of the other pins should push their callouts aside. An empty rect
    // is passed, so dirty holds only what the callouts add.
    std::get<PinRecord>(c.items[0]).x = 700;
    std::get<PinRecord>(c.items[0]).y = 330;
    const CalloutPlan after = planCallouts(c, std::nullopt);
    const QRectF dirty = redrawRectWithCallouts(c, QRectF());

    int othersMoved = 0;
    for (int i = 0; i < after.pins.size(); ++i) {
        const PinCallouts& a = after.pins[i];
        const PinCallouts& b = before.pins[i];
        for (int k = 0; k < a.callouts.size(); ++k) {
            // A callout counts as moved if its rect or its pin's centre changed between the two
            // plans; both its old and new places must lie inside dirty.
            if (a.callouts[k].viewRect == b.callouts[k].viewRect && a.centre == b.centre)
                continue;
            othersMoved += i > 0;
            EXPECT_TRUE(dirty.contains(a.callouts[k].viewRect)) << i;
            EXPECT_TRUE(dirty.contains(b.callouts[k].viewRect)) << i;
        }
    }
    EXPECT_GT(othersMoved, 0);   // the fixture must make other pins' callouts dodge
    // The moved pin's whole paint area, at both its old and new place, must be covered too.
    EXPECT_TRUE(dirty.contains(before.pins[0].paintRect()));
    EXPECT_TRUE(dirty.contains(after.pins[0].paintRect()));
}

} // namespace
