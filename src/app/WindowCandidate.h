#pragma once
// The canvas and the controller share the candidate type; it lives with the canvas, which is built first.
#include "canvas/WindowCandidate.h"
