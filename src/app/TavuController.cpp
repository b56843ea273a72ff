/*
 * Runs the program's tray-side lifecycle through one shared controller built from the command
 * line. Once launching is done, it sets up the tray item, the hot keys, frontmost-app tracking and
 * the bridges, and it routes the hot keys to starting or finishing a session. It owns the
 * ScreenRecognition and the overlay window. prepareForExit stops the tracking timer, drops the
 * overlay and shuts recognition down within a bound. quit and the auto-test leave through
 * exitProcess, which can be replaced.
 */
#include "app/TavuController.h"
#include "agent/InternalBridge.h"
#include "app/ScreenRecognition.h"
#include "app/StartupLine.h"
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "core/Env.h"
#include "core/Home.h"
#include "core/Log.h"
#include "core/PrivateFolder.h"
#include "platform/Platform.h"
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {
// The output root: a configured folder always lies inside the home directory, whatever its leading slashes.
QString chooseOutputRoot()
{
    // TAVU_OUTPUT_DIR is read only when OUTPUT_DIR gives nothing. For example, "/data/q" becomes
    // home + "/data/q", and "///" becomes the home directory itself.
    std::optional<QString> value = quillfenEnv(QStringLiteral("OUTPUT_DIR"));
    if (!value && qEnvironmentVariableIsSet("TAVU_OUTPUT_DIR"))
        value = qEnvironmentVariable("TAVU_OUTPUT_DIR");
    if (!value || value->isEmpty())
        return quillfenHome();
    QString relative = *value;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const QString home = QDir::homePath();
    return relative.isEmpty() ? home : home + QLatin1Char('/') + relative;
}

// Everything the session's live timer needs runs on the main thread; the bridge may call from its own.
void onMainThread(QObject* context, std::function<void()> work)
{
    // On the context's own thread the work runs at once. From any other thread it is queued to the
    // context's event loop.
    if (QThread::currentThread() == context->thread())
        work();
    else
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}
} // namespace

const QStringList TavuController::browserOwners = {QStringLiteral("Safari"), QStringLiteral("Chrome"),
    QStringLiteral("Edge"), QStringLiteral("Firefox"), QStringLiteral("Arc"), QStringLiteral("浏览器")};

TavuController& TavuController::shared()
{
    // The controller is made once on first use and never deleted. It reads the application's
    // arguments, so QCoreApplication must already exist.
    static TavuController* controller = new TavuController(QCoreApplication::arguments());
    return *controller;
}

TavuController::TavuController(QStringList args, QObject* parent) : QObject(parent), arguments(std::move(args))
{
    // The default only asks the event loop to exit with status; it can be replaced.
    exitProcess = [](int status) { QCoreApplication::exit(status); };
    recognition = new ScreenRecognition(this);
    outputRoot = chooseOutputRoot();
    // The notes and shots folders are made up front, so later writes into them find them in place.
    makePrivateFolder(outputRoot + QStringLiteral("/notes"));
    makePrivateFolder(outputRoot + QStringLiteral("/shots"));
}

TavuController::~TavuController()
{
    if (overlay) {
        // The view's back pointer is cleared before the overlay is deleted, so the view no longer
        // points at this controller while it is torn down.
        if (AnnotationView* view = overlay->tavuView())
            view->controller = nullptr;
        delete overlay;
        overlay = nullptr;
    }
}

bool TavuController::isBrowserOwner(const QString& owner)
{
    // This is a substring match: any owner name containing one of the entries counts as a browser.
    for (const QString& b : browserOwners)
        if (owner.contains(b))
            return true;
    return false;
}

void TavuController::applicationDidFinishLaunching()
{
    // No dock icon to switch off on Linux: the program lives in the tray and opens no main window.
    setupStatusBar();
    registerHotKey();
    trackFrontmostApp();
    hooks.bridgeStart();
    QPointer<TavuController> self(this);
    // Positions may arrive from the bridge's own thread. They are applied on the main thread, and
    // only while an overlay is open and the controller still exists.
    hooks.bridgeSetOnTrack([self](const QList<TrackPosition>& positions) {
        if (!self)
            return;
        onMainThread(self, [self, positions] {
            if (self && self->overlay)
                self->canvas()->applyWeb(positions);
        });
    });
    // Without a start hook, the bridge is not started and only the missing-script line is logged.
    if (hooks.startInternalBridge)
        hooks.startInternalBridge();
    else
        quillfenLog(InternalBridge::missingScriptLine());
    // The auto-test starts 800 ms later, and in that case no startup line is logged.
    if (hasAutoTestArgument())
        QTimer::singleShot(800, this, [this] { autoTestBegin(); });
    else
        quillfenLog(startupLine(statusItem && statusItem->available(), hotKeyRef));
}

void TavuController::registerHotKey()
{
    HotKeys* keys = Platform::instance().hotKeys.get();
    if (!keys)
        return;
    QPointer<TavuController> self(this);
    // The handler holds a QPointer, so a key press after the controller is gone does nothing.
    keys->setHandler([self](int id) {
        if (self)
            self->handleHotKey(id);
    });
    const Qt::KeyboardModifiers mods = Qt::AltModifier | Qt::MetaModifier;
    // The ids 1 and 2 are what handleHotKey tells apart. The returned references are what
    // applicationDidFinishLaunching reports.
    hotKeyRef = keys->registerKey(1, Qt::Key_A, mods);
    passHotKeyRef = keys->registerKey(2, Qt::Key_P, mods);
}

void TavuController::handleHotKey(int id)
{
    // Id 2 toggles pass. Any other id toggles the session: it finishes the open overlay or begins
    // a new one.
    if (id == 2) {
        togglePass();
        return;
    }
    if (overlay)
        finish(true, false, nullptr);
    else
        begin();
}

void TavuController::trackFrontmostApp()
{
    ActiveApp* active = Platform::instance().activeApp.get();
    if (!active)
        return;
    lastApp = active->frontmost();
    QPointer<TavuController> self(this);
    active->setActivationHandler([self](const RunningApp& app) {
        // Activations of this program itself are ignored, so lastApp stays the application the
        // user was working in.
        if (self && app.pid != QCoreApplication::applicationPid())
            self->lastApp = app;
    });
}

void TavuController::autoTestBegin()
{
    begin();
    QTimer::singleShot(autoTestDelays.marksMs, this, [this] {
        AnnotationView* view = canvas();
        if (!view) {
            // Status 3 means begin produced no canvas to mark.
            exitProcess(3);
            return;
        }
        // Marks are placed at fractions of the screen size; on a 1440x900 screen the first pin
        // lands at (576, 315).
        const double w = screenW;
        const double h = screenH;
        view->debugAddPin(QPointF(0.40 * w, 0.35 * h));
        view->debugAddPin(QPointF(0.62 * w, 0.52 * h));
        view->addArrow(QPointF(0.30 * w, 0.68 * h), QPointF(0.52 * w, 0.74 * h));
        view->debugAddBox(QPointF(0.55 * w, 0.30 * h), QPointF(0.75 * w, 0.40 * h), QStringLiteral("rect"));
        view->debugAddBox(QPointF(0.58 * w, 0.60 * h), QPointF(0.78 * w, 0.72 * h), QStringLiteral("ellipse"));
        QTimer::singleShot(autoTestDelays.finishMs, this, [this] {
            // A note that could not be written is a failed run, not a success.
            finish(false, false, [this] { exitProcess(lastNoteWriteFailed ? 1 : 0); });
        });
    });
}

void TavuController::quit()
{
    exitProcess(0);
}

bool TavuController::prepareForExit(int boundMs)
{
    // The order is: flag, tracking timer, overlay, and last the bounded wait on recognition, whose
    // result is returned.
    exiting = true;
    delete trackTimer;
    trackTimer = nullptr;
    dropOverlay();
    return recognition->shutdown(std::chrono::milliseconds(boundMs));
}

bool TavuController::hasAutoTestArgument() const
{
    return arguments.contains(QStringLiteral("--auto-test"));
}
