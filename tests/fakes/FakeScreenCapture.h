#pragma once
#include "platform/ScreenCapture.h"
#include <QList>
#include <QTimer>

// Answers on the next turn of the event loop, as the real capture does.
class FakeScreenCapture : public ScreenCapture {
public:
    struct Request { quint32 displayId; QRectF frame; QSize pixelSize; };
    QList<Request> requests;
    std::optional<QImage> image;       // none = fill one of the wanted size
    bool fail = false;
    bool isAllowed = true;
    void capture(quint32 id, QRectF frame, QSize size, std::function<void(std::optional<QImage>)> done) override
    {
        requests.append({id, frame, size});
        std::optional<QImage> result;
        if (!fail) {
            if (image) {
                result = *image;
            } else {
                QImage img(size, QImage::Format_ARGB32);
                img.fill(Qt::white);
                result = img;
            }
        }
        QTimer::singleShot(0, [done = std::move(done), result] { done(result); });
    }
    // The synchronous grab: nowImage, else (unless it fails) one of the wanted size like capture().
    QList<Request> nowRequests;
    std::optional<QImage> nowImage;
    bool nowFails = false;
    std::optional<QImage> grabNow(quint32 id, QRectF frame, QSize size) override
    {
        nowRequests.append({id, frame, size});
        if (nowFails)
            return std::nullopt;
        if (nowImage)
            return nowImage;
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::white);
        return img;
    }
    bool allowed() const override { return isAllowed; }
};
