/*
 * Lets the toolbar container be dragged. A press records the grab point, each move places the bar
 * through draggedOrigin within its parent, and release ends the drag.
 */
#include "canvas/DragBar.h"
#include <QMouseEvent>
#include <algorithm>

DragBar::DragBar(QWidget* parent) : QWidget(parent) {}

QPointF DragBar::draggedOrigin(QPointF origin, QPointF p, QPointF grab, QSizeF container, QSizeF bar)
{
    // The lower bound is applied first, then the upper: with a container 300 wide and a bar 200
    // wide, x = 150 becomes 96.
    auto clampAxis = [](double v, double extent, double size) { return std::min(std::max(v, 4.0), extent - size - 4); };
    const QPointF moved = origin + (p - grab);
    return QPointF(clampAxis(moved.x(), container.width(), bar.width()),
                   clampAxis(moved.y(), container.height(), bar.height()));
}

void DragBar::mousePressEvent(QMouseEvent* event)
{
    dragOrigin = event->position();
}

void DragBar::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a preceding press on the bar are ignored.
    if (!dragOrigin)
        return;
    const QSizeF container = parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF(size());
    move(draggedOrigin(pos(), event->position(), *dragOrigin, container, size()).toPoint());
}

void DragBar::mouseReleaseEvent(QMouseEvent*)
{
    dragOrigin.reset();
}
