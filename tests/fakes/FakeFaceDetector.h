/*
 * Fake face detector that returns the preset `faces` for any image.
 */
#pragma once
#include "platform/FaceDetector.h"

class FakeFaceDetector : public FaceDetector {
public:
    QList<QRect> faces;
    QList<QRect> detect(const QImage&) override { return faces; }
};
