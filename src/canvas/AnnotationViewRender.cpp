// Painting of the canvas.
#include "canvas/AnnotationView.h"
#include "canvas/CanvasRenderer.h"
#include <QPaintEvent>
#include <QPainter>

void AnnotationView::paintEvent(QPaintEvent* event)
{
    QRegion changed;
    {
        QPainter painter(this);
        changed = drawCanvas(*this, painter, widgetToViewRect(QRectF(event->rect()), boundsSize.height()));
    }
    // pixels that changed outside what this pass showed would stay stale on the see-through overlay
    const QRegion unseen = changed - event->region();
    if (!unseen.isEmpty())
        update(unseen);
}
