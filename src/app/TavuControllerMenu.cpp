// Placeholder until the status menu lands.
#include "app/TavuController.h"

void TavuController::setupStatusBar() {}
QIcon TavuController::statusIcon(const QString&) const { return {}; }
void TavuController::rebuildStatusBarMenu() {}
bool TavuController::screenshotDefaultEnabled() const { return false; }
void TavuController::toggleDefaultScreenshot() {}
void TavuController::pickLanguage(const QString&) {}
void TavuController::toggle()
{
    if (overlay)
        finish(true, false, nullptr);
    else
        begin();
}
void TavuController::openRecordWorkbench() {}
void TavuController::askAX() {}
void TavuController::checkForUpdates() {}
