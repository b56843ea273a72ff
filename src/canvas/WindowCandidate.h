#pragma once
#include <QList>
#include <QString>

// A window on the session screen: owner and title (empty when the window list gives none) and its frame
// x, y, w, h in points relative to the session screen's top left.
struct WindowCandidate {
    QString owner;
    QString title;
    QList<int> frame;

    bool operator==(const WindowCandidate&) const = default;
};
