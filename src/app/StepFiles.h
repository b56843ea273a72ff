#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

// The step files of a session with step marks: sop.md, repro.json and one 480 x 320 crop per step.

// "Pin at x,y" for a step mark.
QString stepText(const QPoint& mark);
// "step-n.png", n counted from 1.
QString stepImageName(int n);
QByteArray sopMarkdown(const QList<QPoint>& marks);
// Pretty-printed, keys in the order of building ("n", "x_px", "y_px", "note", "shot").
QByteArray reproJson(const QList<QPoint>& marks);
// The crop around a step: 480 x 320 from (x - 240, y - 160), moved in to 0 at the top and left edges and cut
// at the image's bounds. Empty when nothing of the image is left.
QRect stepCropRect(const QPoint& mark, const QSize& imageSize);
// Writes every step file into notesDir (made with its parents first). Nothing at all without marks; no crops
// without a screenshot. Failures are skipped, the other files are still written.
void writeStepFiles(const QList<QPoint>& marks, const std::optional<QImage>& shot, const QString& notesDir);
