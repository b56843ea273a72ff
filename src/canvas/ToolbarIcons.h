#pragma once
#include <QImage>

// The toolbar's pictures, drawn by us as template images: white shapes on transparent, tinted by the button
// that shows them. Sizes in points; the images carry a device pixel ratio of 2 so they stay sharp.
enum class ToolbarIcon {
    Select, Arrow, Box, Ellipse, Spotlight, Text,
    Camera, CameraFill, Undo, Trash, Xmark, Checkmark, Bolt,
};

// A symbol drawn in a square of pointSize points; bold draws heavier strokes.
QImage toolbarIconImage(ToolbarIcon icon, double pointSize, bool bold = false);
// 18 x 14: a rounded bar of the given thickness across the middle.
QImage strokeBarImage(double thickness);
// 20 x 18: the camera at 14 points, at opacity 0.9, struck through from the top left to the bottom right.
QImage slashedCameraImage();
// The template in one colour (its alpha kept).
QImage tinted(const QImage& templ, const QColor& tint);
