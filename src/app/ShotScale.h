#pragma once
#include <optional>
#include <utility>

// Screenshot pixels per point, across and down, from the image's size and the screen's size in points.
// A screen size of 0 counts as 1, so there is no division by zero.
std::pair<double, double> shotScaleFactors(int imgW, int imgH, int screenW, int screenH);

// The factors by which marks placed at the old scale must be multiplied to sit on the new image: only when
// both old factors are positive and either one moved by more than 0.02.
std::optional<std::pair<double, double>> markRescale(double oldScale, double oldScaleY, double newScale,
                                                     double newScaleY);
