#pragma once
#include "app/PngWriter.h"
#include <QImage>
#include <QString>
#include <optional>

// Writes a screenshot as <folder>/<stem>.png. The file appears only once it is complete; when that name is
// taken (two sessions in one second) the next free of <stem>-2.png, <stem>-3.png, ... is used, so no earlier
// file is overwritten. Gives the path written, or none when nothing was written.
std::optional<QString> writeShotFile(const QImage& image, const QString& folder, const QString& stem,
                                     PngOptions options = {});
