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

// Writes the image over the file at path in one step: the new PNG is written beside it and renamed over it,
// so the old contents are gone the moment the new ones are there. False when nothing was replaced.
bool replaceShotFile(const QImage& image, const QString& path, PngOptions options = {});
