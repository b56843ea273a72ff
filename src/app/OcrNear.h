#pragma once
#include "core/OcrTextItem.h"
#include <QList>
#include <QString>

// The recognised texts near a point, nearest first, joined with " | ". Before recognition has delivered
// (nothing recognised and not done) the placeholder "OCR…"; texts longer than 42 user-perceived characters
// are cut with "…".
QString ocrNearText(const QList<OcrTextItem>& items, bool done, int x, int y, double radius, int limit);
