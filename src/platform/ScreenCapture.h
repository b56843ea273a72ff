#pragma once
#include <QImage>
#include <QRectF>
#include <QSize>
#include <functional>
#include <optional>

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // One still image of a display at the wanted pixel size, without this program's windows and without the
    // cursor. The completion runs later on the main thread, with no image on failure.
    virtual void capture(quint32 displayId, QRectF frame, QSize pixelSize,
                         std::function<void(std::optional<QImage>)> completion) = 0;
    virtual bool allowed() const = 0;
};
