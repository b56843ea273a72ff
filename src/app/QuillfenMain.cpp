#include "app/QuillfenMain.h"
#include "app/ControllerWiring.h"
#include "app/TavuController.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include <QApplication>
#include <QThreadPool>
#include <QTimer>

int QuillfenMain::main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A tray program: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    installLinuxPlatform();
    TavuController& controller = TavuController::shared();
    wireController(controller);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, [&controller] { controller.hooks.stopInternalBridge(); });
    QTimer::singleShot(0, &controller, [&controller] { controller.applicationDidFinishLaunching(); });
    const int status = app.exec();
    // Recognition may still run on the pool when the program quits right after a session: it uses the
    // recogniser below, so let it end first.
    QThreadPool::globalInstance()->waitForDone();
    // The services hold widgets (the tray icon) and window-system connections: let them go while the
    // application still exists, not among the static destructors after it.
    Platform::instance() = Platform();
    return status;
}
