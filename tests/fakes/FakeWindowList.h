#pragma once
#include "platform/WindowList.h"

class FakeWindowList : public WindowList {
public:
    QList<WindowEntry> windows;   // front to back
    mutable int calls = 0;
    QList<WindowEntry> onScreenWindows() const override { ++calls; return windows; }

    static WindowEntry window(qint64 pid, double x, double y, double w, double h, QString owner = {}, QString title = {})
    {
        WindowEntry e;
        e.pid = pid;
        e.layer = 0;
        e.x = x; e.y = y; e.width = w; e.height = h;
        if (!owner.isEmpty()) e.owner = owner;
        if (!title.isEmpty()) e.title = title;
        return e;
    }
};
