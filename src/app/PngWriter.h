#pragma once
#include <QImage>

class QIODevice;
class QString;

// PNG encoding through libpng, where the zlib level and the row filters can be chosen: screenshots are large
// and written on the main thread, so the defaults of Qt's writer cost too much time.
struct PngOptions {
    int zlibLevel = 1;
    bool filterRows = false;   // false: no row filters (faster, and no bigger for flat screen content)
};

// Writes one image, without any extra chunks; opaque images as RGB, others as RGBA. False on any failure.
bool writePng(const QImage& image, QIODevice& out, PngOptions options = {});
// The image as a PNG file, replaced atomically (writeFileAtomic); private (0600) when asked. False on any failure.
bool writePngFile(const QImage& image, const QString& path, bool privateFile = false, PngOptions options = {});
