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
