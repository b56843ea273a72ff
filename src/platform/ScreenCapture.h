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
    // One still image of a display taken at once, on the calling thread, with whatever of this program shows on
    // the screen at that moment; none when the platform cannot grab that way or fails.
    virtual std::optional<QImage> grabNow(quint32 displayId, QRectF frame, QSize pixelSize)
    {
        (void)displayId, (void)frame, (void)pixelSize;
        return std::nullopt;
    }
    virtual bool allowed() const = 0;
};
