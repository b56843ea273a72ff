// Pin anchors: accessibility and scroll anchors and their following.
#include "canvas/AnnotationView.h"

void AnnotationView::rememberAnchor(int, int, int, const std::optional<WindowCandidate>&) {}

void AnnotationView::followAnchors() {}
