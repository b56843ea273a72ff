#include "canvas/CalloutPlan.h"
#include "canvas/CalloutTexts.h"
#include "canvas/CanvasFonts.h"
#include "canvas/CanvasModel.h"
#include "core/Rounding.h"
#include <QFontMetricsF>

namespace {

// The pin glyph with its selection ring and handles reaches 21 points from the centre; strokes and
// antialiasing add a little.
constexpr double kGlyphReach = 24;
constexpr double kStrokeMargin = 2;

double signWidth(const QFontMetricsF& m, const QStringList& lines)
{
    double widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, m.horizontalAdvance(line));
    return widest;
}

} // namespace

QRectF PinCallouts::paintRect() const
{
    QRectF r(centre.x() - kGlyphReach, centre.y() - kGlyphReach, 2 * kGlyphReach, 2 * kGlyphReach);
    for (const PlacedCallout& c : callouts)
        r = r.united(c.viewRect.adjusted(-kStrokeMargin, -kStrokeMargin, kStrokeMargin, kStrokeMargin));
    return r;
}

const PinCallouts* CalloutPlan::forIndex(int index) const
{
    for (const PinCallouts& p : pins)
        if (p.index == index)
            return &p;
    return nullptr;
}

QRectF viewRectFromPx(const CanvasModel& model, double x, double y, double w, double h)
{
    return QRectF(model.pxToPt(roundPixel(x), roundPixel(y + h)), QSizeF(w / model.scale(), h / model.scaleY()));
}

CalloutPlan planCallouts(const CanvasModel& model, const std::optional<QString>& appName)
{
    CalloutPlan plan;
    const double sx = model.scale();
    const double sy = model.scaleY();
    const LayoutRect bounds{0, 0, model.boundsSize.width() * sx, model.boundsSize.height() * sy};
    const QFontMetricsF headerMetrics(headerFont());
    const QFontMetricsF signMetrics(signFont());

    for (const ActionItem& item : model.items)
        if (const auto* pin = std::get_if<PinRecord>(&item))
            plan.obstacles.append(pinObstacle(pin->x, pin->y));

    for (int i = 0; i < model.items.size(); ++i) {
        const auto* pin = std::get_if<PinRecord>(&model.items[i]);
        if (!pin)
            continue;
        PinCallouts pc;
        pc.index = i;
        pc.pinId = pin->id;
        pc.centre = model.pxToPt(pin->x, pin->y);
        pc.header = calloutHeaderText(*pin);
        pc.lines = calloutSignLines(*pin, appName);

        QList<LayoutCallout> wanted;
        wanted.append(LayoutCallout{0, double(pin->x), double(pin->y),
                                    (headerMetrics.horizontalAdvance(pc.header) + 12) * sx,
                                    (headerMetrics.height() + 4) * sy});
        if (!pc.lines.isEmpty())
            wanted.append(LayoutCallout{1, double(pin->x), double(pin->y), (signWidth(signMetrics, pc.lines) + 16) * sx,
                                        (pc.lines.size() * 18 + 8) * sy});
        for (const LayoutPlaced& placed : layoutCallouts(wanted, plan.obstacles, bounds)) {
            plan.obstacles.append(LayoutRect{placed.x, placed.y, placed.w, placed.h});
            pc.callouts.append(PlacedCallout{placed, viewRectFromPx(model, placed.x, placed.y, placed.w, placed.h)});
        }
        plan.pins.append(pc);
    }
    return plan;
}
