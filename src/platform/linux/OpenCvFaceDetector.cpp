#include "platform/linux/OpenCvFaceDetector.h"
#include "core/Log.h"
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cmath>
// OpenCV's headers mix enumeration types in arithmetic, which C++20 warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#pragma GCC diagnostic pop

namespace {
// Images are searched with their longer side at most this long. A face must then cover about 24 pixels of
// the reduced image: about 48 screen pixels at 1080p.
constexpr int kSearchSide = 960;
// Detections that fewer neighbouring windows agree on are taken for texture, not faces.
constexpr int kMinNeighbours = 5;
// Each search size is 1.2 times the one before: half as many sizes as the usual 1.1, and the same faces found
// on the photos we measured.
constexpr double kScaleStep = 1.2;
} // namespace

struct OpenCvFaceDetector::Model {
    cv::CascadeClassifier cascade;
    double loadMs = -1;
};

OpenCvFaceDetector::OpenCvFaceDetector(QString cascadeFile)
{
    model_ = std::async(std::launch::async, [file = std::move(cascadeFile)] {
                 auto model = std::make_shared<Model>();
                 QElapsedTimer timer;
                 timer.start();
                 try {
                     if (model->cascade.load(QFile::encodeName(file).toStdString()))
                         model->loadMs = double(timer.nsecsElapsed()) / 1e6;
                 } catch (const cv::Exception&) {
                 }
                 if (model->loadMs < 0)
                     quillfenLog(QStringLiteral("quillfen: face model %1 could not be loaded; no faces are found")
                                     .arg(logSafe(file)));
                 return model;
             }).share();
}

OpenCvFaceDetector::~OpenCvFaceDetector()
{
    model_.wait();
}

QString OpenCvFaceDetector::defaultCascadeFile()
{
    return QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
}

double OpenCvFaceDetector::loadMillis()
{
    return model_.get()->loadMs;
}

QList<QRect> OpenCvFaceDetector::detect(const QImage& image)
{
    const std::shared_ptr<Model> model = model_.get();
    if (!model || model->loadMs < 0 || image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat full(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                       size_t(grey.bytesPerLine()));
    const double factor = std::min(1.0, double(kSearchSide) / std::max(grey.width(), grey.height()));
    QList<QRect> faces;
    try {
        cv::Mat search;
        if (factor < 1)
            cv::resize(full, search, cv::Size(), factor, factor, cv::INTER_AREA);
        else
            search = full.clone();
        std::vector<cv::Rect> found;
        {
            const std::lock_guard lock(detecting_);
            model->cascade.detectMultiScale(search, found, kScaleStep, kMinNeighbours, 0, cv::Size(24, 24));
        }
        for (const cv::Rect& r : found) {
            const int x = int(std::floor(r.x / factor));
            const int y = int(std::floor(r.y / factor));
            const int right = int(std::ceil((r.x + r.width) / factor));
            const int bottom = int(std::ceil((r.y + r.height) / factor));
            faces.append(QRect(x, y, right - x, bottom - y).intersected(image.rect()));
        }
    } catch (const cv::Exception& e) {
        quillfenLog(QStringLiteral("quillfen: face detection failed: %1").arg(logSafe(QString::fromUtf8(e.what()))));
        return {};
    }
    return faces;
}
