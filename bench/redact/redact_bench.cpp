// Prints the face model's load time, then for each screen size the median time of face detection, of the
// mosaic over the faces and a dozen text boxes, and of both together, as the end of a redacted session runs
// them; and the time to redact the recognised texts of a full screen with the built-in rules.
#include "../MedianTime.h"
#include "app/RedactMosaic.h"
#include "app/RedactRules.h"
#include "platform/linux/OpenCvFaceDetector.h"
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sched.h>

namespace {
constexpr int kRuns = 7;

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The synthetic desktop with the four-face photo shown in a window, as a screen of the given size.
QImage screenWithFaces(const QSize& size)
{
    QImage screen = QImage(QStringLiteral(QUILLFEN_FIXTURES_DIR "/ui-1080.png"))
                        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    const QImage photo(QStringLiteral(QUILLFEN_FIXTURES_DIR "/faces-4.jpg"));
    QPainter p(&screen);
    const int side = size.height() / 3;
    p.drawImage(QRect(size.width() / 2, size.height() / 4, side, side), photo);
    return screen;
}

QList<QRectF> textBoxes(const QSize& size)
{
    QList<QRectF> boxes;
    for (int i = 0; i < 12; ++i)
        boxes << QRectF(40 + i * size.width() / 14.0, 60 + i * size.height() / 14.0, 220, 22);
    return boxes;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    std::printf("%d usable cores\n", CPU_COUNT(&set));

    OpenCvFaceDetector detector;
    const double loadMs = detector.loadMillis();
    if (loadMs < 0) {
        std::fprintf(stderr, "face model missing: %s\n", qPrintable(OpenCvFaceDetector::defaultCascadeFile()));
        return 2;
    }
    std::printf("%-40s %8.1f ms\n", "face model load", loadMs);

    for (const QSize size : {QSize(1920, 1080), QSize(2880, 1800)}) {
        const QImage screen = screenWithFaces(size);
        QList<QRect> faces;
        const double detectMs = medianMs([&] { faces = detector.detect(screen); });
        QList<QRectF> boxes = textBoxes(size);
        for (const QRect& f : faces)
            boxes << QRectF(f);
        const double mosaicMs = medianMs([&] { (void)pixelate(screen, boxes); });
        // CPU time beside wall time: on a busy machine the wall time also counts waiting for the cores
        double cpuMs = 0;
        const double bothMs = medianMs([&] {
            const double before = processCpuMs();
            QList<QRectF> all = textBoxes(size);
            for (const QRect& f : detector.detect(screen))
                all << QRectF(f);
            (void)pixelate(screen, all);
            cpuMs += processCpuMs() - before;
        }, kRuns);
        std::printf("%dx%d %-30s %8.1f ms (%lld faces)\n", size.width(), size.height(), "face detection", detectMs,
                    (long long)faces.size());
        std::printf("%dx%d %-30s %8.1f ms (%lld boxes)\n", size.width(), size.height(), "mosaic", mosaicMs,
                    (long long)boxes.size());
        std::printf("%dx%d %-30s %8.1f ms (CPU %.1f ms, both cores)\n", size.width(), size.height(),
                    "faces + mosaic together", bothMs, cpuMs / kRuns);
    }

    // 400 recognised lines, one in ten holding an address or a number
    QStringList texts;
    for (int i = 0; i < 400; ++i)
        texts << (i % 10 ? QStringLiteral("Settings panel line %1 with some words").arg(i)
                         : QStringLiteral("contact user%1@example.com or 1381234%2").arg(i).arg(1000 + i));
    QTemporaryDir home;
    const double rulesMs = medianMs([&] {
        QList<RedactRule> rules = buildRedactRules(home.path());
        for (const QString& t : texts)
            (void)redactString(t, rules);
    });
    std::printf("%-40s %8.1f ms\n", "rules over 400 recognised lines", rulesMs);
    return 0;
}
