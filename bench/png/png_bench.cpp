// Prints, for each screenshot size: encode time (median of runs) and file size per zlib level with and
// without row filters, Qt's writer at its default, and the shipped setting written to disk as a session does.
#include "app/PngWriter.h"
#include "app/ShotFile.h"
#include "../MedianTime.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
void report(const char* what, const QImage& img, double ms, qint64 bytes)
{
    std::printf("%dx%d %-28s %8.1f ms %9.1f KiB\n", img.width(), img.height(), what, ms, bytes / 1024.0);
}

void run(const QImage& img)
{
    for (int level : {1, 3, 6, 9}) {
        for (bool filter : {false, true}) {
            qint64 bytes = 0;
            const double ms = medianMs([&] {
                QBuffer b;
                b.open(QIODevice::WriteOnly);
                writePng(img, b, {level, filter});
                bytes = b.size();
            });
            const QByteArray name = QStringLiteral("libpng level %1 %2").arg(level)
                                        .arg(filter ? QStringLiteral("filters") : QStringLiteral("no filter")).toUtf8();
            report(name.constData(), img, ms, bytes);
        }
    }
    qint64 qtBytes = 0;
    const double qtMs = medianMs([&] {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        qtBytes = b.size();
    });
    report("Qt default", img, qtMs, qtBytes);

    QTemporaryDir dir;
    int n = 0;
    const PngOptions shipped;
    const double fileMs = medianMs([&] { writeShotFile(img, dir.path(), QStringLiteral("tavu-%1").arg(n++), shipped); });
    report("shipped, to disk", img, fileMs, QFileInfo(dir.filePath(QStringLiteral("tavu-0.png"))).size());
}
} // namespace


int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUILLFEN_FIXTURES_DIR "/ui-1080.png");
    const QImage img = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (img.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 2;
    }
    std::printf("shipped setting: zlib level %d, %s\n", PngOptions{}.zlibLevel,
                PngOptions{}.filterRows ? "row filters" : "no row filters");
    run(img);
    if (argc <= 1)   // a Retina-like screen: the same content at 1.5x linear size
        run(img.scaled(2880, 1800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return 0;
}
