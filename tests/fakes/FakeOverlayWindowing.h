/*
 * Fake overlay windowing that records what was asked of it: click-through per widget (false until
 * set), counts of prepare and focus calls, and each posted scroll. altHeld reports the settable
 * `alt` flag.
 */
#pragma once
#include "platform/OverlayWindowing.h"
#include <QHash>
#include <QList>

class FakeOverlayWindowing : public OverlayWindowing {
public:
    QHash<const QWidget*, bool> through;
    bool alt = false;
    int prepared = 0;
    int focused = 0;
    struct Scroll { QPointF at; QPoint delta; };
    QList<Scroll> scrolls;
    void prepare(QWidget*) override { ++prepared; }
    void setClickThrough(QWidget* w, bool on) override { through[w] = on; }
    bool clickThrough(const QWidget* w) const override { return through.value(w, false); }
    void focus(QWidget*) override { ++focused; }
    bool altHeld() const override { return alt; }
    void postScroll(QWidget*, QPointF p, QPoint d) override { scrolls.append({p, d}); }
};
