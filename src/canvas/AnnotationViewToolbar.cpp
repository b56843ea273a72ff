// The floating toolbar.
#include "canvas/AnnotationView.h"

void AnnotationView::refreshLocalizedUI() {}
