#pragma once
#include "platform/Displays.h"

class QScreen;

// Qt's screens; the display id is the RandR output of the screen's monitor (the monitor's name atom for
// monitors without an output), so it stays the same while the screen exists.
class LinuxDisplays : public Displays {
public:
    QList<DisplayInfo> screens() const override;
    QPointF pointer() const override;

    static DisplayInfo describe(const QScreen* screen);
    // The screen of that id, else none.
    static QScreen* screenFor(quint32 displayId);
};
