/*
 * Follows a pin's scroll anchor one axis at a time. Each axis turns the change between the saved
 * bar value and the current one into points through scrollPoints, and shifts the pin's pixel
 * coordinate against it by that many points times the pixels per point. It then stores the current
 * values as the new saved ones.
 */
#include "canvas/ScrollFollow.h"
#include "canvas/AxProbe.h"
#include "core/Rounding.h"
#include <cmath>

namespace {
const QString kUnmapped = QStringLiteral("normalized-unmapped");

// References tie the axis to the saved sample's fields and the pin's coordinate, so followAxis
// writes back in place.
struct Axis {
    double& saved;
    double& savedMax;
    bool savedHas;
    double now, nowMin, nowMax;
    bool nowHas;
    int& pos;
    double pxPerPoint;
};

// One axis; true when the pin moved on it.
bool followAxis(Axis a, std::optional<QString>& note)
{
    if (!a.nowHas)
        return false;
    bool moved = false;
    const std::optional<double> d = scrollPoints(a.saved, a.now, a.nowMin, a.nowMax);
    if (d && a.savedHas) {
        // Example: pos 300, a change of 20 points at 2 pixels per point gives 260.
        const std::optional<int> p = roundHalfAway(a.pos - *d * a.pxPerPoint);
        if (p && *p != a.pos) {
            a.pos = *p;
            moved = true;
        }
    } else if (!d && a.savedHas && a.nowMax - a.nowMin <= 1.5 && std::abs(a.now - a.saved) > 0.0001) {
        note = kUnmapped;
    }
    // Saved even when nothing moved, so the next change is measured from this value.
    a.saved = a.now;
    a.savedMax = a.nowMax;
    return moved;
}
} // namespace

bool followScroll(PinRecord& pin, const ScrollSample& c, double scale, double scaleY)
{
    if (!pin.scroll)
        return false;
    ScrollSample& s = *pin.scroll;
    // Both axes are computed before combining, so the horizontal one is never skipped.
    const bool movedY = followAxis({s.v, s.vMax, s.hasV, c.v, c.vMin, c.vMax, c.hasV, pin.y, scaleY}, pin.anchorNote);
    const bool movedX = followAxis({s.h, s.hMax, s.hasH, c.h, c.hMin, c.hMax, c.hasH, pin.x, scale}, pin.anchorNote);
    return movedY || movedX;
}
