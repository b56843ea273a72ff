/*
 * Pure arithmetic for screenshot scale: the pixels-per-point factors, and whether marks must move
 * after they change.
 */
#include "app/ShotScale.h"
#include <algorithm>
#include <cmath>

std::pair<double, double> shotScaleFactors(int imgW, int imgH, int screenW, int screenH)
{
    // A 2880x1800 image of a 1440x900 screen gives (2, 2).
    return {double(imgW) / double(std::max(screenW, 1)), double(imgH) / double(std::max(screenH, 1))};
}

std::optional<std::pair<double, double>> markRescale(double oldScale, double oldScaleY, double newScale,
                                                     double newScaleY)
{
    // Written as !(x > 0) so that NaN is rejected as well.
    if (!(oldScale > 0) || !(oldScaleY > 0))
        return std::nullopt;
    // A change of 0.02 or less on both axes counts as none, for example 2.0 to 2.01.
    if (!(std::abs(oldScale - newScale) > 0.02) && !(std::abs(oldScaleY - newScaleY) > 0.02))
        return std::nullopt;
    return std::pair{newScale / oldScale, newScaleY / oldScaleY};
}
