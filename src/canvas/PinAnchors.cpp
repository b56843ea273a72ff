/*
 * Ties pins to what lies under them, as reported by a probe, and moves them when that changes.
 * anchor records one of two things per pin id. For most elements it keeps the element and the
 * pin's offset from its frame. For an element covering most of the canvas it keeps the element's
 * scroll area and a scroll sample. follow later rereads those frames or samples and rewrites the
 * pins' pixels. Both work in place on the caller's item list, and follow depends on the maps that
 * anchor filled.
 */
#include "canvas/PinAnchors.h"
#include "canvas/CanvasModel.h"
#include "canvas/ScrollFollow.h"
#include "core/Rounding.h"

namespace {
constexpr double kBig = 0.72;
} // namespace

void PinAnchors::anchor(QList<ActionItem>& items, const AxProbe& probe, int pinId, QPointF g, const AxElement& e,
                        bool browser, QSizeF canvas)
{
    // With a null element or in a browser nothing is recorded; the pin keeps whatever anchor it
    // had.
    if (!e || browser)
        return;
    const std::optional<QRectF> f = probe.axFrame(e);
    if (!f)
        return;
    const int idx = pinIndexById(items, pinId);
    if (idx < 0)
        return;
    PinRecord pin = std::get<PinRecord>(items[idx]);
    // Big means more than 72% of the canvas both ways: on a 1000 by 800 canvas, the frame must
    // exceed 720 by 576.
    const bool big = f->width() > kBig * canvas.width() && f->height() > kBig * canvas.height();
    if (big) {
        const AxElement area = probe.scrollArea(e);
        const std::optional<ScrollSample> s = area ? probe.readScroll(area) : std::nullopt;
        // Without a scroll area or a sample the pin is left unchanged; it does not fall back to an
        // element anchor.
        if (!s)
            return;
        pin.anchorKind = QStringLiteral("scroll");
        pin.scroll = s;
        scrollByPin.insert(pinId, area);
    } else {
        pin.anchorKind = QStringLiteral("ax");
        // The offset runs from the frame's origin to g, in the probe's coordinates; follow adds it
        // back to the element's new frame.
        pin.anchorDX = g.x() - f->x();
        pin.anchorDY = g.y() - f->y();
        pin.anchorKey = probe.axRole(e);
        if (pin.ocrNearby.isEmpty())
            if (const std::optional<QString> t = probe.axText(e))
                pin.ocrNearby = *t;
        axByPin.insert(pinId, e);
    }
    // The pin was copied out and is written back whole, so the early returns above leave the item
    // untouched.
    items[idx] = pin;
}

bool PinAnchors::follow(QList<ActionItem>& items, const AxProbe& probe, const AnchorGeometry& geo)
{
    // pins on the same element or in the same list share one read per pass
    QHash<const void*, std::optional<QRectF>> frames;
    QHash<const void*, std::optional<ScrollSample>> samples;
    auto frameOf = [&](const AxElement& e) {
        const auto it = frames.constFind(e->identity());
        // Keyed by the element's identity, so an absent frame is stored too and is not read again
        // in this pass.
        return it != frames.constEnd() ? *it : *frames.insert(e->identity(), probe.axFrame(e));
    };
    auto sampleOf = [&](const AxElement& e) {
        const auto it = samples.constFind(e->identity());
        return it != samples.constEnd() ? *it : *samples.insert(e->identity(), probe.readScroll(e));
    };
    bool moved = false;
    for (ActionItem& item : items) {
        auto* pin = std::get_if<PinRecord>(&item);
        if (!pin)
            continue;
        if (pin->anchorKind == QStringLiteral("ax")) {
            const auto it = axByPin.constFind(pin->id);
            const std::optional<QRectF> f = it != axByPin.constEnd() && *it ? frameOf(*it) : std::nullopt;
            if (!f)
                continue;
            // The anchored point is shifted by the geometry's origin and scaled into pixels; if
            // either rounding gives no value, the pin stays where it was.
            const std::optional<int> nx = roundHalfAway((f->x() + pin->anchorDX - geo.originX) * geo.scale);
            const std::optional<int> ny = roundHalfAway((f->y() + pin->anchorDY - geo.originY) * geo.scaleY);
            if (nx && ny && (*nx != pin->x || *ny != pin->y)) {
                pin->x = *nx;
                pin->y = *ny;
                moved = true;
            }
        } else if (pin->anchorKind == QStringLiteral("scroll")) {
            const auto it = scrollByPin.constFind(pin->id);
            // A pin with no recorded area, a null area or no stored sample is skipped.
            if (it == scrollByPin.constEnd() || !*it || !pin->scroll)
                continue;
            if (const std::optional<ScrollSample> c = sampleOf(*it))
                moved = followScroll(*pin, *c, geo.scale, geo.scaleY) || moved;
        }
    }
    return moved;
}
