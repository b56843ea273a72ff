// Painting of the canvas.
#include "canvas/AnnotationView.h"
#include <QPaintEvent>

void AnnotationView::paintEvent(QPaintEvent*)
{
    // The window is transparent; marks, pills and the banner are painted here once drawing lands.
}
