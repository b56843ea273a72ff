#pragma once
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

// The status item's pictures, drawn by us: a pin when idle, circling arrows while a run is going, a check mark
// when it is done and a warning triangle when it failed. Shapes are laid out on an 18 by 18 grid and scaled.

// 18 by 18, black on transparent: a round head over a needle.
QImage drawnPin();
// One state's picture at size by size pixels; any state other than "running", "done" or "failed" is the pin.
QImage statusGlyph(const QString& state, int size, const QColor& ink);
// The state's picture at the sizes trays ask for.
QIcon statusIconFor(const QString& state, const QColor& ink);
