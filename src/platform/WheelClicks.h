#pragma once
#include <QPoint>

// Turns wheel deltas (120 per notch; touchpads and smooth wheels send a fraction of that) into whole clicks of
// the X wheel buttons. What is left below a click is kept for the next delta, so many small steps scroll as far
// as one notch and a step is never rounded up to a full click.
class WheelClicks {
public:
    // Whole clicks to send for this delta, per axis, signed as the delta is.
    QPoint add(QPoint angleDelta);
    void reset() { rest_ = QPoint(); }

private:
    static int take(int& rest, int delta);
    QPoint rest_;
};
