/*
 * Creates labels and buttons at frames that are given from the bottom left of a content area.
 */
#include "app/WindowPlan.h"
#include <QLabel>
#include <QPushButton>

QRect planFrame(int contentHeight, int x, int y, int w, int h)
{
    // With contentHeight 460, a frame 32 high at y 16 gets a top of 460 − 16 − 32 = 412.
    return QRect(x, contentHeight - y - h, w, h);
}

QLabel* planLabel(QWidget* parent, const QRect& frame, Qt::Alignment align, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    // Vertical centring is added to whatever alignment the caller passes.
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(frame);
    return l;
}

QPushButton* planButton(QWidget* parent, const QRect& frame, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(frame);
    return b;
}
