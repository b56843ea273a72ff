// Painting of the canvas.
#include "canvas/AnnotationView.h"
#include "canvas/CanvasRenderer.h"
#include <QPaintEvent>
#include <QPainter>

void AnnotationView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawCanvas(*this, painter, widgetToViewRect(QRectF(event->rect()), boundsSize.height()));
}
