#pragma once
#include "canvas/AxProbe.h"
#include "core/ActionItem.h"
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>

// The session's geometry: screenshot pixels per point and the session screen's top-left corner in global points.
struct AnchorGeometry {
    double scale = 1;
    double scaleY = 1;
    int originX = 0;
    int originY = 0;
};

// Accessibility and scroll anchors of the canvas's pins: the element each "ax" pin follows and the scroll area
// each "scroll" pin follows. Entries are never removed; ids are not reused, so a deleted pin's entry is simply
// never looked up again.
class PinAnchors {
public:
    QHash<int, AxElement> axByPin;
    QHash<int, AxElement> scrollByPin;

    // Anchors pin pinId, placed at global point g, on element e found there: a large element (over 72 % of the
    // canvas in both directions) by its enclosing scroll area, a small one by its frame. Browser windows are
    // anchored by the page instead, so their pins keep their anchor. canvas: the canvas's size in points.
    void anchor(QList<ActionItem>& items, const AxProbe& probe, int pinId, QPointF g, const AxElement& e,
                bool browser, QSizeF canvas);
    // Moves "ax" and "scroll" pins after their elements; true when a pin moved.
    bool follow(QList<ActionItem>& items, const AxProbe& probe, const AnchorGeometry& geo);
};
