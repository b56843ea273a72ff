/*
 * Builds the floating toolbar's layout from fixed tables of tools, colours and widths. place walks
 * a running x from left to right and gives each control its frame, then reports where the bar
 * ends. The public functions either read that layout, derive the bar and pill frames from it, or
 * map between tags, modes and catalogue keys. Colours are fixed RGBA values.
 */
#include "canvas/ToolbarLayout.h"
#include "core/Localization.h"
#include <algorithm>
#include <cmath>

namespace {
struct ToolRow {
    const char* tooltip;
    const char* hint;
};
const ToolRow kTools[] = {
    {"select", "hint.select"}, {"arrow", "hint.arrow"}, {"box", "hint.box"},
    {"ellipse", "hint.ellipse"}, {"spot", "hint.spot"}, {"text", "hint.text"},
};
// Bounds the mode index of kTools; it matches the table's six rows.
constexpr int kToolCount = 6;

struct ColorRow {
    const char* name;
    int tag;
    const char* tooltip;
};
const ColorRow kColors[] = {{"red", 1, "color.red"}, {"yellow", 2, "color.yellow"}, {"cyan", 3, "color.cyan"}};

struct WidthRow {
    int width;
    double thickness;
    int tag;
    const char* tooltip;
};
// Each row gives a stroke width, the thickness of its icon bar and its button tag.
const WidthRow kWidths[] = {{2, 1.8, 11, "width.thin"}, {4, 3.8, 12, "width.medium"}, {6, 6.5, 13, "width.thick"}};

constexpr double kBarHeight = 48;
// The bar's distance from the bottom edge of the canvas.
constexpr double kBarBottom = 16;

QColor rgb(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// The running x of the bar and where it ends up.
struct Placed {
    QList<ToolbarControl> controls;
    double end = 0;
};

// Traced: six tools end at x 238, the colours at 329, the widths at 437; camera, undo, clear,
// discard and done follow, and the run button ends at 725.
Placed place()
{
    Placed out;
    double x = 10;
    auto add = [&](ToolbarControl c) { out.controls.append(std::move(c)); };
    // A divider sits 4 past the running x, and the next control starts 9 after the divider.
    auto divider = [&] {
        const double at = x + 4;
        add({ToolbarControl::Kind::Divider, QRectF(at, 12, 1, 24)});
        x = at + 9;
    };
    for (int mode = 0; mode < kToolCount; ++mode) {
        // Tool tags are 20 plus the mode, so tag 23 is mode 3.
        add({ToolbarControl::Kind::Tool, QRectF(x, 8, 34, 32), 20 + mode, mode});
        x += 38;
    }
    divider();
    for (const ColorRow& c : kColors) {
        add({ToolbarControl::Kind::ColorDot, QRectF(x, 14, 20, 20), c.tag, -1, QString::fromLatin1(c.name)});
        x += 26;
    }
    // A small gap separates the colour dots from the width buttons.
    x += 6;
    for (const WidthRow& w : kWidths) {
        add({ToolbarControl::Kind::Width, QRectF(x, 8, 30, 32), w.tag, -1, QString(), w.width});
        x += 34;
    }
    divider();
    add({ToolbarControl::Kind::Camera, QRectF(x, 8, 36, 32)});
    x += 40;
    divider();
    add({ToolbarControl::Kind::Undo, QRectF(x, 8, 34, 32)});
    x += 38;
    add({ToolbarControl::Kind::Clear, QRectF(x, 8, 34, 32)});
    x += 38;
    add({ToolbarControl::Kind::Discard, QRectF(x, 8, 34, 32)});
    x += 42;
    add({ToolbarControl::Kind::Done, QRectF(x, 8, 48, 32)});
    x += 52;
    // The run button is shifted 2 right, widening its gap to the done button.
    add({ToolbarControl::Kind::Run, QRectF(x + 2, 8, 46, 32)});
    x += 52;
    out.end = x;
    return out;
}
} // namespace

QList<ToolbarControl> toolbarControls()
{
    return place().controls;
}

double toolbarWidth()
{
    // 725 + 6 gives 731.
    return place().end + 6;
}

QRectF toolbarFrame(double canvasWidth)
{
    const double w = toolbarWidth();
    // Example: a canvas 1440 wide puts the bar at x 354.5; one narrower than 747 pins it at 8.
    return QRectF(std::max(8.0, canvasWidth / 2 - w / 2), kBarBottom, w, kBarHeight);
}

QRectF hintPillFrame(double textWidth, double canvasWidth)
{
    // The floor of 220 is applied before the canvas cap, so a narrow canvas wins: textWidth 100.2
    // gives 129, raised to 220, then cut to 176 on a canvas 200 wide.
    const double w = std::min(std::max(std::ceil(textWidth) + 28, 220.0), canvasWidth - 24);
    return QRectF(std::max(12.0, canvasWidth / 2 - w / 2), 72, w, 24);
}

QRectF messagePillFrame(QSizeF textSize, double canvasWidth)
{
    const QRectF hint = hintPillFrame(0, canvasWidth);
    const double w = textSize.width() + 16;
    // Only the hint pill's y and height are used: 72 + 24 + 8 puts the message at 104.
    return QRectF(canvasWidth / 2 - w / 2, hint.y() + hint.height() + 8, w, textSize.height() + 8);
}

QString toolTooltipKey(int mode)
{
    // Guarding the index keeps a mode outside 0 to 5 from reading past kTools.
    return mode >= 0 && mode < kToolCount ? QString::fromLatin1(kTools[mode].tooltip) : QString();
}

QString toolHintKey(int mode)
{
    return mode >= 0 && mode < kToolCount ? QString::fromLatin1(kTools[mode].hint) : QString();
}

QString colorTooltipKey(const QString& colorName)
{
    for (const ColorRow& c : kColors)
        if (colorName == QLatin1String(c.name))
            return QString::fromLatin1(c.tooltip);
    return colorName;
}

QString widthTooltipKey(int width)
{
    for (const WidthRow& w : kWidths)
        if (w.width == width)
            return QString::fromLatin1(w.tooltip);
    // An unknown width falls back to the medium key.
    return QStringLiteral("width.medium");
}

QString modeHint(int mode)
{
    const QString key = toolHintKey(mode);
    // An empty key returns at once, so no catalogue lookup happens for a mode outside the tools.
    return key.isEmpty() ? QString() : quillfenText(key);
}

std::optional<QString> colorForTag(int tag)
{
    for (const ColorRow& c : kColors)
        if (c.tag == tag)
            return QString::fromLatin1(c.name);
    return std::nullopt;
}

std::optional<int> widthForTag(int tag)
{
    for (const WidthRow& w : kWidths)
        if (w.tag == tag)
            return w.width;
    return std::nullopt;
}

double strokeBarThickness(int width)
{
    for (const WidthRow& w : kWidths)
        if (w.width == width)
            return w.thickness;
    // An unknown width gets the medium bar's thickness.
    return 3.8;
}

namespace toolbarColors {
QColor barBackground() { return rgb(0.11, 0.12, 0.15, 0.94); }
QColor accent() { return rgb(0.15, 0.39, 0.92, 1); }
QColor doneGreen() { return rgb(0.09, 0.64, 0.29, 1); }
QColor runPurple() { return rgb(0.49, 0.23, 0.93, 1); }
QColor cameraAmber() { return rgb(0.96, 0.68, 0.08, 1); }
QColor hintBackground() { return rgb(0.10, 0.11, 0.14, 0.86); }
// The same white at 8 % alpha.
QColor faintWhite() { return white(0.08); }
QColor white(double alpha) { return rgb(1, 1, 1, alpha); }
} // namespace toolbarColors
