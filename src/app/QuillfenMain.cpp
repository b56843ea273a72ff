#include "app/QuillfenMain.h"
#include "app/ControllerWiring.h"
#include "app/QuitOnSignal.h"
#include "app/TavuController.h"
#include "core/Log.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include <QApplication>
#include <QThreadPool>
#include <QTimer>

namespace {
// A cancelled recognition stops within a word; this is far more than that takes.
constexpr int kExitWaitMs = 2000;
}

int QuillfenMain::main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A tray program: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    installLinuxPlatform();
    TavuController& controller = TavuController::shared();
    wireController(controller);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, [&controller] { controller.hooks.stopInternalBridge(); });
    // A logout or Ctrl+C in the terminal quits like the tray's quit row.
    QuitOnSignal quitOnSignal([&controller] { controller.quit(); });
    QTimer::singleShot(0, &controller, [&controller] { controller.applicationDidFinishLaunching(); });
    const int status = app.exec();
    // In order: no new work, background work cancelled and waited for, then the services it uses.
    if (!controller.prepareForExit(kExitWaitMs)) {
        // A reading still runs in the recogniser: leave it be rather than pull it from under that thread.
        quillfenLog(QStringLiteral("quillfen: text recognition still running at exit"));
        (void)Platform::instance().textRecognizer.release();
    }
    // Uploads and other pool work end too, within the same bound.
    QThreadPool::globalInstance()->waitForDone(kExitWaitMs);
    // The services hold widgets (the tray icon) and window-system connections: let them go while the
    // application still exists, not among the static destructors after it.
    Platform::instance() = Platform();
    return status;
}
