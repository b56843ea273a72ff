#include "app/QuillfenMain.h"
#include "app/TavuController.h"
#include "platform/linux/LinuxPlatform.h"
#include <QApplication>
#include <QTimer>

int QuillfenMain::main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A tray program: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    installLinuxPlatform();
    TavuController& controller = TavuController::shared();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, [&controller] { controller.hooks.stopInternalBridge(); });
    QTimer::singleShot(0, &controller, [&controller] { controller.applicationDidFinishLaunching(); });
    return app.exec();
}
