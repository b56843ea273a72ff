#pragma once
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

// One screen. Frames are in global logical points with the origin at the top left of the primary screen.
struct DisplayInfo {
    quint32 id = 0;            // stable for the life of the screen (RandR output id on X11)
    QString name;
    QRectF frame;
    double pixelsPerPoint = 1.0;
};

class Displays {
public:
    virtual ~Displays() = default;
    // Primary screen first, then the others in the window system's order.
    virtual QList<DisplayInfo> screens() const = 0;
    virtual QPointF pointer() const = 0;

    // The first screen whose frame holds the point (left/top edges in, right/bottom edges out).
    std::optional<DisplayInfo> screenAt(QPointF p) const;
};
