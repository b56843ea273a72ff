#pragma once
#include <QRect>
#include <QString>
#include <Qt>

class QLabel;
class QPushButton;
class QWidget;

// Building the review and verification windows from their plans, whose frames count from the bottom left.

// The frame in Qt's top-left coordinates of a content area contentHeight points high.
QRect planFrame(int contentHeight, int x, int y, int w, int h);
// A label that shows its text as plain text, vertically centred.
QLabel* planLabel(QWidget* parent, const QRect& frame, Qt::Alignment align, const QString& text = QString());
QPushButton* planButton(QWidget* parent, const QRect& frame, const QString& text);
