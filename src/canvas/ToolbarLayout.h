#pragma once
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

// The floating toolbar as data: its controls left to right with their frames, tags and texts, the bar's and
// the hint pill's places, and its colours. Frames are in points with the origin at the bottom left (of the bar
// for controls, of the canvas for the bar and the pill).

struct ToolbarControl {
    enum class Kind { Tool, Divider, ColorDot, Width, Camera, Undo, Clear, Discard, Done, Run };
    Kind kind;
    QRectF frame;
    int tag = 0;              // tools 20 + mode, colour dots 1 to 3, widths 11 to 13; 0 for the others
    int mode = -1;            // tools
    QString colorName;        // colour dots
    int width = 0;            // width buttons
};

// Every control in toolbar order, placed by the running x of the bar.
QList<ToolbarControl> toolbarControls();
// Width the controls need: the running x after the last one plus 6.
double toolbarWidth();
// The bar on a canvas: width 731, height 48, 16 above the bottom, centred but never left of x 8.
QRectF toolbarFrame(double canvasWidth);
// The hint pill for a text of textWidth: at least 220 wide (text + 28), at most the canvas less 24, centred
// but never left of x 12, 72 above the bottom.
QRectF hintPillFrame(double textWidth, double canvasWidth);
// A transient message: centred, 8 above the hint pill so that it never covers the pill or the bar.
QRectF messagePillFrame(QSizeF textSize, double canvasWidth);

// Keys of the catalogue.
QString toolTooltipKey(int mode);    // empty for a mode outside 0 to 5
QString toolHintKey(int mode);
QString colorTooltipKey(const QString& colorName);   // the name itself for an unknown colour
QString widthTooltipKey(int width);                  // "width.medium" for an unknown width

// The localised hint for a tool mode; empty (not looked up) for any other mode.
QString modeHint(int mode);

// Tags of the colour and width buttons; none for any other tag.
std::optional<QString> colorForTag(int tag);
std::optional<int> widthForTag(int tag);
// Thickness of the bar drawn in a width button's icon.
double strokeBarThickness(int width);

namespace toolbarColors {
QColor barBackground();
QColor accent();
QColor doneGreen();
QColor runPurple();
QColor cameraAmber();
QColor hintBackground();
QColor faintWhite();
QColor white(double alpha);
} // namespace toolbarColors
