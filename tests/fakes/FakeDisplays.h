/*
 * Fake display list with one main display and a fixed pointer position, both public so tests can
 * change them.
 */
#pragma once
#include "platform/Displays.h"

class FakeDisplays : public Displays {
public:
    QList<DisplayInfo> list{{1, QStringLiteral("main"), QRectF(0, 0, 1440, 900), 2.0}};
    QPointF pointerAt{100, 100};
    QList<DisplayInfo> screens() const override { return list; }
    QPointF pointer() const override { return pointerAt; }
};
