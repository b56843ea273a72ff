// Placeholder until the controller lands.
#include "app/TavuController.h"
#include <QCoreApplication>

const QStringList TavuController::browserOwners = {QStringLiteral("Safari"), QStringLiteral("Chrome"),
    QStringLiteral("Edge"), QStringLiteral("Firefox"), QStringLiteral("Arc"), QStringLiteral("浏览器")};

TavuController& TavuController::shared()
{
    static TavuController* controller = new TavuController(QCoreApplication::arguments());
    return *controller;
}

TavuController::TavuController(QStringList args, QObject* parent) : QObject(parent), arguments(std::move(args)) {}
TavuController::~TavuController() = default;
bool TavuController::isBrowserOwner(const QString& owner)
{
    for (const QString& b : browserOwners)
        if (owner.contains(b))
            return true;
    return false;
}
void TavuController::applicationDidFinishLaunching() {}
void TavuController::registerHotKey() {}
void TavuController::handleHotKey(int) {}
void TavuController::trackFrontmostApp() {}
void TavuController::autoTestBegin() {}
void TavuController::quit() {}
bool TavuController::hasAutoTestArgument() const { return arguments.contains(QStringLiteral("--auto-test")); }
