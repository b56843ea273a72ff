// Placeholder until the session lands.
#include "app/TavuController.h"

void TavuController::begin() {}
void TavuController::shotArrived(std::optional<QImage>) {}
void TavuController::startLiveTracking() {}
void TavuController::tickLive() {}
void TavuController::togglePass() { passSticky = !passSticky; }
std::optional<WindowCandidate> TavuController::windowAt(int, int) const { return std::nullopt; }
QString TavuController::noticeBannerText() const { return {}; }
void TavuController::finish(bool, bool, std::function<void()> done)
{
    if (done)
        done();
}
void TavuController::cancelSession() {}
AnnotationView* TavuController::canvas() const { return nullptr; }
void TavuController::resolvePin(int xPx, int yPx, double pxScale, int gx, int gy, std::optional<QList<int>> windowFrame,
                                int cgX, int cgY, std::function<void(std::optional<QJsonObject>)> completion)
{
    hooks.bridgeResolve(xPx, yPx, pxScale, gx, gy, std::move(windowFrame), cgX, cgY, std::move(completion));
}
QString TavuController::agentEngineName() const { return hooks.agentEngine(); }
