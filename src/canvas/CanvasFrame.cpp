/*
 * Translates the canvas model into an ordered list of DrawStep records for one repaint. The order
 * is background, the draft of a drag in progress, the first spotlight's dim step, each item in
 * items order followed by its selection, then crosshair, message pill and banner. Callouts are
 * planned for every pin on each call. Items whose mark and callout area miss the dirty rectangle
 * are skipped, except when a spotlight is present.
 */
#include "canvas/CanvasFrame.h"
#include "canvas/ToolbarLayout.h"
#include "canvas/CanvasFonts.h"
#include "canvas/CanvasModel.h"
#include "canvas/ColorNamed.h"
#include "canvas/PinNumber.h"
#include <QFontMetricsF>
#include <cmath>

namespace {

using Kind = DrawStep::Kind;

double spotlightStroke(int width)
{
    // Strokes narrower than 2 are raised to 2: width 1 gives 2, width 5 stays 5.
    return width < 3 ? 2 : width;
}

DrawStep arrowStep(int index, QPointF from, QPointF to, const QColor& c, int width)
{
    DrawStep s;
    s.kind = Kind::Arrow;
    s.index = index;
    s.a = from;
    s.b = to;
    s.color = c;
    s.width = width;
    return s;
}

DrawStep boxStep(Kind kind, int index, const QRectF& r, const QColor& c, double width, const QString& shape = {})
{
    DrawStep s;
    s.kind = kind;
    s.index = index;
    s.rect = r;
    s.color = c;
    s.width = width;
    s.shape = shape;
    return s;
}

QList<QPointF> corners(const QRectF& r)
{
    // Handle order: left and right at bottom(), then left and right at top(), where top() is the
    // smaller y.
    return {QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()), QPointF(r.left(), r.top()),
            QPointF(r.right(), r.top())};
}

std::optional<DrawStep> selectionStep(const CanvasModel& model, int index)
{
    // An index outside items gives no selection step rather than failing.
    if (index < 0 || index >= model.items.size())
        return std::nullopt;
    DrawStep s;
    s.kind = Kind::Selection;
    s.index = index;
    s.color = systemYellow();
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, ArrowRecord>) {
                s.shape = QStringLiteral("none");
                // An arrow gets only its two end handles and no outline.
                s.handles = {model.pxToPt(m.fromX, m.fromY), model.pxToPt(m.toX, m.toY)};
            } else if constexpr (std::is_same_v<T, PinRecord>) {
                const QPointF c = model.pxToPt(m.x, m.y);
                s.shape = QStringLiteral("oval");
                // A pin's selection is a fixed 32-point ring around its centre, the same at every
                // scale.
                s.rect = QRectF(c.x() - 16, c.y() - 16, 32, 32);
                s.width = 3;
                s.handles = corners(s.rect);
            } else {
                // in view points a rectangle's top() is its smaller y, i.e. its bottom edge on screen
                s.shape = std::is_same_v<T, BoxRecord> ? QStringLiteral("dashed") : QStringLiteral("solid");
                // Boxes and text labels grow by 3 points on each side so that the outline stands
                // clear of the mark.
                s.rect = model.pxRect(m.x, m.y, m.w, m.h).adjusted(-3, -3, 3, 3);
                s.width = 2;
                s.handles = corners(s.rect);
            }
        },
        model.items[index]);
    return s;
}

void appendPin(QList<DrawStep>& steps, const CanvasModel& model, int index, const PinRecord& pin,
               const PinCallouts* callouts)
{
    DrawStep glyph;
    glyph.kind = Kind::PinGlyph;
    glyph.index = index;
    glyph.a = model.pxToPt(pin.x, pin.y);
    glyph.color = systemRed();
    // The disc shows the number that pinNumber derives from the items and the record id, not the
    // id itself.
    glyph.text = QString::number(pinNumber(model.items, pin.id));
    steps.append(glyph);
    if (!callouts)
        return;
    for (const PlacedCallout& c : callouts->callouts) {
        const QRectF& r = c.viewRect;
        if (c.placed.leader) {
            DrawStep leader;
            leader.kind = Kind::Leader;
            leader.index = index;
            leader.a = glyph.a;
            // The leader ends at the pin centre clamped into the callout rectangle, the
            // rectangle's nearest point to the pin; a pin straight left of the box meets its left
            // edge at the pin's height.
            leader.b = QPointF(std::min(std::max(glyph.a.x(), r.left()), r.right()),
                               std::min(std::max(glyph.a.y(), r.top()), r.bottom()));
            steps.append(leader);
        }
        DrawStep box;
        box.index = index;
        box.rect = r;
        // Id 0 is the header bubble and any other id the sign, matching the ids that planCallouts
        // requests.
        if (c.placed.id == 0) {
            box.kind = Kind::Bubble;
            box.text = callouts->header;
        } else {
            box.kind = Kind::Sign;
            box.lines = callouts->lines;
        }
        steps.append(box);
    }
}

} // namespace

CanvasFrame buildFrame(const CanvasModel& model, const QRectF& dirtyRect, const QDateTime& now,
                       const std::optional<QString>& appName)
{
    CanvasFrame frame;
    const double W = model.boundsSize.width();
    const double H = model.boundsSize.height();
    frame.bounds = model.boundsSize;
    QList<DrawStep>& steps = frame.steps;

    if (model.bgImage) {
        frame.background = model.bgImage;
        // Only a marker step; the image itself travels in frame.background.
        steps.append(boxStep(Kind::Background, -1, QRectF(0, 0, W, H), QColor(), 0));
    }

    // A draft whose start equals its end draws nothing.
    if (model.draftFrom && model.draftTo && *model.draftFrom != *model.draftTo) {
        const QPointF a = *model.draftFrom;
        const QPointF b = *model.draftTo;
        // Normalised so that width and height are non-negative whichever way the drag went.
        const QRectF r(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
        const QColor c = colorNamed(model.curColor);
        // Mode 4 draws a spotlight, 1 an arrow, 3 an ellipse box and any other mode a rectangle
        // box.
        if (model.drawMode == 4)
            steps.append(boxStep(Kind::Spotlight, -1, r, c, spotlightStroke(model.curWidth)));
        else if (model.drawMode == 1)
            steps.append(arrowStep(-1, a, b, c, model.curWidth));
        else
            steps.append(boxStep(Kind::Box, -1, r, c, model.curWidth,
                                 model.drawMode == 3 ? QStringLiteral("ellipse") : QStringLiteral("rect")));
    }

    // Planned before the item loop so that the culling below can include each pin's callout area.
    frame.callouts = planCallouts(model, appName);

    bool anySpotlight = false;
    // Only the first spotlight yields a dim step; the break stops the search there.
    for (int i = 0; i < model.items.size(); ++i) {
        if (model.isSpotlight(i)) {
            // std::get relies on isSpotlight answering true only for a BoxRecord.
            const auto& box = std::get<BoxRecord>(model.items[i]);
            steps.append(boxStep(Kind::Dim, i, model.pxRect(box.x, box.y, box.w, box.h), colorNamed(box.color),
                                 spotlightStroke(box.width)));
            anySpotlight = true;
            break;
        }
    }

    for (int i = 0; i < model.items.size(); ++i) {
        const PinCallouts* callouts = frame.callouts.forIndex(i);
        // With a spotlight present nothing is culled and every item is emitted.
        if (!anySpotlight) {
            // The mark's rectangle is united with the pin's callout paint area, so a callout
            // inside the dirty region is redrawn even when its pin lies outside it.
            QRectF reach = model.markRect(i);
            if (callouts)
                reach = reach.united(callouts->paintRect());
            if (!reach.intersects(dirtyRect))
                continue;
        }
        std::visit(
            [&](const auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, ArrowRecord>) {
                    steps.append(arrowStep(i, model.pxToPt(m.fromX, m.fromY), model.pxToPt(m.toX, m.toY),
                                           colorNamed(m.color), m.width));
                } else if constexpr (std::is_same_v<T, BoxRecord>) {
                    const QRectF r = model.pxRect(m.x, m.y, m.w, m.h);
                    if (m.shape == QStringLiteral("spotlight"))
                        steps.append(boxStep(Kind::Spotlight, i, r, colorNamed(m.color), spotlightStroke(m.width)));
                    else
                        steps.append(boxStep(Kind::Box, i, r, colorNamed(m.color), m.width, m.shape));
                } else if constexpr (std::is_same_v<T, TextRecord>) {
                    DrawStep s = boxStep(Kind::TextLabel, i, model.pxRect(m.x, m.y, m.w, m.h), colorNamed(m.color), 0);
                    s.text = m.text;
                    steps.append(s);
                } else {
                    appendPin(steps, model, i, m, callouts);
                }
            },
            model.items[i]);
        // The selection step follows its item directly, so it is drawn over that item and under
        // later items.
        if (model.selectedIndex && *model.selectedIndex == i)
            if (std::optional<DrawStep> sel = selectionStep(model, i))
                steps.append(*sel);
    }

    // The crosshair is hidden while a draft drag is in progress.
    if (model.hoverPoint && !model.draftFrom) {
        DrawStep s;
        s.kind = Kind::Crosshair;
        s.a = *model.hoverPoint;
        steps.append(s);
    }

    // A wait outranks a passing message in the same place.
    const std::optional<QString> message =
        model.waitText ? model.waitText : (model.flashText && now < model.flashUntil ? model.flashText : std::nullopt);
    // A wait text always wins; a flash text shows only while now is before flashUntil.
    if (message) {
        const QSizeF t = textSize(pillFont(), *message);
        DrawStep s;
        s.kind = Kind::MessagePill;
        // messagePillFrame places the pill from the measured text size and the canvas width.
        s.rect = messagePillFrame(t, W);
        s.text = *message;
        steps.append(s);
    }

    if (!model.noticeBanner.isEmpty()) {
        DrawStep s;
        s.kind = Kind::Banner;
        // The banner starts 40 points from the H edge and leaves 12 to it. Its width is W minus
        // 24, capped at 860, so a 600-point canvas gets 576.
        s.rect = QRectF(12, H - 40, std::min(860.0, W - 24), 28);
        s.color = QColor::fromRgbF(1.0f, 0.85f, 0.35f, 0.95f);
        s.text = model.noticeBanner;
        steps.append(s);
    }
    return frame;
}
