#pragma once
#include <QImage>
#include <QList>
#include <QRect>

class FaceDetector {
public:
    virtual ~FaceDetector() = default;
    // Face boxes in the image's pixels, top-left origin. Blocking; any thread.
    virtual QList<QRect> detect(const QImage& image) = 0;
};
