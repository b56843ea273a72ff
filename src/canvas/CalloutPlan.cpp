/*
 * Turns a canvas's pins into placed header bubbles and context signs, and reuses work at two
 * levels. Each pin ordinal has a PinMemo that holds its texts, their measured widths and the
 * LayoutMemo of its last search. A function-local LastPlan keeps the whole previous plan and
 * returns it unchanged when bounds, scale, pin positions in items and every pin's inputs all
 * match. Otherwise pins are placed in items order, each against all pin squares and every callout
 * placed before it, so a pin's result depends on the earlier pins through the shared obstacle
 * list.
 */
#include "canvas/CalloutPlan.h"
#include "canvas/CalloutTexts.h"
#include "canvas/CanvasFonts.h"
#include "canvas/CanvasModel.h"
#include "core/Rounding.h"
#include <vector>

namespace {

// The pin glyph with its selection ring and handles reaches 21 points from the centre; strokes and
// antialiasing add a little.
constexpr double kGlyphReach = 24;
// Added on every side of a callout's view rectangle so that its outline and antialiased edge are
// repainted too.
constexpr double kStrokeMargin = 2;

// The widest line's advance, zero when there are no lines; the caller adds the padding.
double signWidth(TextWidths& m, const QStringList& lines)
{
    double widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, m.advance(line));
    return widest;
}

// What a pin's callouts were built from in the last placement, with what came of it. Placement runs for
// every pin on every pass (and again for each partial redraw's repaint area), mostly with nothing changed.
struct PinMemo {
    // The fields from id through signFontKey are the inputs that sameTexts compares; header
    // through layout are derived from them.
    int id = 0;
    int x = 0;
    int y = 0;
    std::optional<QString> note;
    std::optional<QString> windowOwner;
    std::optional<QString> windowTitle;
    QString ocrNearby;
    std::optional<QString> appName;
    QString headerFontKey;
    QString signFontKey;
    QString header;
    QStringList lines;
    double headerWidth = 0;
    double signWidth = 0;
    // Handed to layoutCallouts, so an unchanged neighbourhood reuses each callout's previous
    // position without searching.
    LayoutMemo layout;

    bool sameTexts(const PinRecord& p, const std::optional<QString>& app, const QString& headerKey,
                   const QString& signKey) const
    {
        // The font keys stand in for the metrics: a font change invalidates the cached widths even
        // when the texts are equal.
        return id == p.id && x == p.x && y == p.y && note == p.note && windowOwner == p.windowOwner
            && windowTitle == p.windowTitle && ocrNearby == p.ocrNearby && appName == app
            && headerFontKey == headerKey && signFontKey == signKey;
    }
};

// One memo per pin ordinal, shared by every canvas: entries are checked against their inputs before use,
// so another canvas only costs a fresh search.
std::vector<PinMemo>& pinMemos()
{
    // Grows to the largest pin count seen and never shrinks. Ordinal k belongs to the k-th pin in
    // items order, so inserting a pin before others shifts every later memo, and those fail
    // sameTexts and are rebuilt.
    static std::vector<PinMemo> memos;
    return memos;
}

// The last plan with what it was made from beyond the pins' own memos.
struct LastPlan {
    // Stays false until a full placement has finished.
    bool valid = false;
    QSizeF boundsSize;
    double sx = 0;
    double sy = 0;
    // The items index of each pin, by ordinal. Moving a pin among other items changes these even
    // when its texts stay the same.
    std::vector<int> pinIndices;
    CalloutPlan plan;
};

} // namespace

QRectF PinCallouts::paintRect() const
{
    // Starts from the glyph square, 24 points each side of the centre, giving a 48-point box.
    QRectF r(centre.x() - kGlyphReach, centre.y() - kGlyphReach, 2 * kGlyphReach, 2 * kGlyphReach);
    for (const PlacedCallout& c : callouts)
        r = r.united(c.viewRect.adjusted(-kStrokeMargin, -kStrokeMargin, kStrokeMargin, kStrokeMargin));
    return r;
}

const PinCallouts* CalloutPlan::forIndex(int index) const
{
    // A linear search; null when the item at index is not a pin or has no entry.
    for (const PinCallouts& p : pins)
        if (p.index == index)
            return &p;
    return nullptr;
}

QRectF viewRectFromPx(const CanvasModel& model, double x, double y, double w, double h)
{
    // The pixel box's bottom is y + h because pixel y grows downwards. The size is divided by each
    // axis's scale without rounding, so at scale 2 a 100×40 pixel box gives 50×20 points.
    return QRectF(model.pxToPt(roundPixel(x), roundPixel(y + h)), QSizeF(w / model.scale(), h / model.scaleY()));
}

CalloutPlan planCallouts(const CanvasModel& model, const std::optional<QString>& appName)
{
    CalloutPlan plan;
    const double sx = model.scale();
    const double sy = model.scaleY();
    // Bounds in pixels, the view size times the scale, to match the pixel coordinates of pins and
    // layout.
    const LayoutRect bounds{0, 0, model.boundsSize.width() * sx, model.boundsSize.height() * sy};
    TextWidths headerMetrics(headerFont());
    TextWidths signMetrics(signFont());

    // Every pin square is added before any callout is placed, so even the first pin's callouts
    // avoid later pins.
    for (const ActionItem& item : model.items)
        if (const auto* pin = std::get_if<PinRecord>(&item))
            plan.obstacles.append(pinObstacle(pin->x, pin->y));

    std::vector<PinMemo>& memos = pinMemos();
    // A repaint with nothing changed (and the repaint area's own placement before it) takes the last plan.
    static LastPlan last;
    // Fast path: one walk compares each pin's inputs with its memo, and the previous plan is
    // returned only when every pin matches.
    if (last.valid && last.boundsSize == model.boundsSize && last.sx == sx && last.sy == sy) {
        bool same = true;
        std::size_t ordinal = 0;
        for (int i = 0; same && i < model.items.size(); ++i) {
            const auto* pin = std::get_if<PinRecord>(&model.items[i]);
            if (!pin)
                continue;
            // This requires the same items index for each ordinal, so a non-pin item inserted
            // before a pin defeats the fast path.
            same = ordinal < last.pinIndices.size() && last.pinIndices[ordinal] == i
                && memos[ordinal].sameTexts(*pin, appName, headerMetrics.fontKey(), signMetrics.fontKey());
            ++ordinal;
        }
        // The count check catches pins removed from the end, which the loop alone does not notice.
        if (same && ordinal == last.pinIndices.size())
            return last.plan;
    }
    last.valid = false;
    // pinIndices is rebuilt from scratch by the loop below, one push per pin.
    last.pinIndices.clear();

    std::size_t ordinal = 0;
    for (int i = 0; i < model.items.size(); ++i) {
        const auto* pin = std::get_if<PinRecord>(&model.items[i]);
        if (!pin)
            continue;
        if (memos.size() <= ordinal)
            memos.resize(ordinal + 1);
        PinMemo& memo = memos[ordinal++];
        // Texts are rebuilt and measured only on a mismatch; a pin whose inputs are unchanged
        // reuses its header, lines and widths.
        if (!memo.sameTexts(*pin, appName, headerMetrics.fontKey(), signMetrics.fontKey())) {
            memo.id = pin->id;
            memo.x = pin->x;
            memo.y = pin->y;
            memo.note = pin->note;
            memo.windowOwner = pin->windowOwner;
            memo.windowTitle = pin->windowTitle;
            memo.ocrNearby = pin->ocrNearby;
            memo.appName = appName;
            memo.headerFontKey = headerMetrics.fontKey();
            memo.signFontKey = signMetrics.fontKey();
            memo.header = calloutHeaderText(*pin);
            memo.lines = calloutSignLines(*pin, appName);
            memo.headerWidth = headerMetrics.advance(memo.header);
            memo.signWidth = signWidth(signMetrics, memo.lines);
        }
        PinCallouts pc;
        pc.index = i;
        pc.pinId = pin->id;
        pc.centre = model.pxToPt(pin->x, pin->y);
        pc.header = memo.header;
        pc.lines = memo.lines;

        QList<LayoutCallout> wanted;
        // Header box: text width plus 12 by line height plus 4, in points, scaled to pixels; a
        // 60-point header at scale 2 becomes 144 pixels wide.
        wanted.append(LayoutCallout{0, double(pin->x), double(pin->y), (memo.headerWidth + 12) * sx,
                                    (headerMetrics.height() + 4) * sy});
        // A sign is requested only when it has lines: the widest line plus 16 wide, and 18 per
        // line plus 8 high, so 3 lines take 62 points before scaling.
        if (!pc.lines.isEmpty())
            wanted.append(LayoutCallout{1, double(pin->x), double(pin->y), (memo.signWidth + 16) * sx,
                                        (pc.lines.size() * 18 + 8) * sy});
        // The entries of memo.layout are matched by position in wanted, header first and then
        // sign.
        for (const LayoutPlaced& placed : layoutCallouts(wanted, plan.obstacles, bounds, &memo.layout)) {
            // Each placed callout becomes an obstacle for every later pin; within this call,
            // layoutCallouts already avoids the pin's own earlier callout.
            plan.obstacles.append(LayoutRect{placed.x, placed.y, placed.w, placed.h});
            pc.callouts.append(PlacedCallout{placed, viewRectFromPx(model, placed.x, placed.y, placed.w, placed.h)});
        }
        plan.pins.append(pc);
        last.pinIndices.push_back(i);
    }
    // The plan is recorded only after every pin has been placed, so the fast path never returns a
    // partial plan.
    last.valid = true;
    last.boundsSize = model.boundsSize;
    last.sx = sx;
    last.sy = sy;
    last.plan = plan;
    return plan;
}
