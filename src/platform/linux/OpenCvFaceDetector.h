#pragma once
#include "platform/FaceDetector.h"
#include <QString>
#include <future>
#include <memory>
#include <mutex>

// Frontal faces with OpenCV's Haar cascade. The model loads once, on a thread of its own, when the detector
// is made; the first detection waits for it. Large images are searched at reduced size: faces on a screen are
// rarely smaller than an avatar, and the search time grows with the pixels searched.
class OpenCvFaceDetector : public FaceDetector {
public:
    explicit OpenCvFaceDetector(QString cascadeFile = defaultCascadeFile());
    ~OpenCvFaceDetector() override;

    QList<QRect> detect(const QImage& image) override;

    // The frontal-face cascade of the opencv-data package.
    static QString defaultCascadeFile();
    // Waits for the model; the milliseconds its loading took, or a negative value when it could not load.
    double loadMillis();

private:
    struct Model;
    std::shared_future<std::shared_ptr<Model>> model_;
    std::mutex detecting_;   // the cascade keeps per-search state
};
