// Pointer and key handling of the canvas.
#include "canvas/AnnotationView.h"
