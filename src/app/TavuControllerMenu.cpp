// Status item, its menu, the two preferences and the update check.
#include "app/AlertSeam.h"
#include "app/MenuModel.h"
#include "app/StatusIcons.h"
#include "app/TavuController.h"
#include "app/UpdateCheck.h"
#include "app/UrlOpener.h"
#include "canvas/AnnotationView.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include <QAction>
#include <QGuiApplication>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>
#include <QTimer>

namespace {
// Menu texts treat "&" as a mnemonic marker; titles carry names from settings files, so show it as written.
QString literalTitle(const QString& title)
{
    // For example, "R&D" becomes "R&&D", which the menu shows as "R&D".
    QString t = title;
    return t.replace(u'&', QStringLiteral("&&"));
}

void runRow(TavuController& c, const MenuRow& row)
{
    using namespace MenuIds;
    // Dispatches on the row's id. An id not listed here does nothing.
    const QString& id = row.id;
    if (id == toggle)
        c.toggle();
    else if (id == pass)
        c.togglePass();
    else if (id == record)
        c.openRecordWorkbench();
    else if (id == screenshot)
        c.toggleDefaultScreenshot();
    else if (id == scope)
        c.hooks.checkScope();
    else if (id == verify)
        c.hooks.recaptureLast();
    else if (id == exportIssue)
        c.hooks.exportIssue();
    else if (id == autoMode || id == engine) {
        (id == autoMode ? c.hooks.toggleAutoMode : c.hooks.toggleEngine)();
        // The two rows show the agent settings as they are now.
        if (c.autoMenuItem)
            c.autoMenuItem->setText(quillfenText(c.hooks.autoModeOn() ? QStringLiteral("menu.auto.on")
                                                                      : QStringLiteral("menu.auto.off")));
        // Both rows are retitled in place from the hooks' current values instead of rebuilding the
        // menu. The engine title goes through literalTitle like every built row.
        if (c.engineMenuItem)
            c.engineMenuItem->setText(literalTitle(engineMenuTitle(c.hooks.agentEngine())));
    } else if (id == revert)
        c.hooks.autofixRevertRound();
    else if (id == accessibility)
        c.askAX();
    else if (id == pickLanguage)
        c.pickLanguage(languageForTag(row.tag));
    else if (id == team)
        c.hooks.openJoinTeamDialog();
    else if (id == update)
        c.checkForUpdates();
    else if (id == quit)
        c.quit();
}

void addRows(TavuController& c, QMenu* menu, const QList<MenuRow>& rows, QHash<QString, QAction*>& byId)
{
    // Recursive: a submenu's rows go into the same byId table, before the submenu's own row.
    for (const MenuRow& row : rows) {
        if (row.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action;
        if (!row.submenu.isEmpty()) {
            QMenu* sub = menu->addMenu(literalTitle(row.title));
            // A submenu's own action gets no trigger handler. Only leaf rows run runRow.
            addRows(c, sub, row.submenu, byId);
            action = sub->menuAction();
        } else {
            action = menu->addAction(literalTitle(row.title));
            // The row is copied into the handler, so it outlives the rows list. The controller is
            // the connection's context, so the connection ends with it.
            QObject::connect(action, &QAction::triggered, &c, [&c, row] { runRow(c, row); });
        }
        action->setEnabled(row.enabled);
        action->setCheckable(row.checkable);
        action->setChecked(row.checked);
        if (!row.keyEquivalent.isEmpty())
            action->setShortcut(QKeySequence(row.keyEquivalent));
        action->setData(row.tag);
        // The first action with an id is kept and later rows with the same id do not replace it.
        if (!byId.contains(row.id))
            byId.insert(row.id, action);
    }
}
} // namespace

void TavuController::setupStatusBar()
{
    // Borrowed from Platform. Without one, this and every later rebuildStatusBarMenu does nothing.
    statusItem = Platform::instance().statusItem.get();
    if (!statusItem)
        return;
    statusItem->setIcon(statusIcon(QStringLiteral("idle")));
    statusItem->show();
    rebuildStatusBarMenu();
}

QIcon TavuController::statusIcon(const QString& state) const
{
    // Trays paint behind icons in the desktop's own colours; draw in its text colour, as a template image would be.
    return statusIconFor(state, QGuiApplication::palette().color(QPalette::WindowText));
}

void TavuController::rebuildStatusBarMenu()
{
    if (!statusItem)
        return;
    Platform& platform = Platform::instance();
    MenuInputs in;
    in.screenshotDefault = screenshotDefaultEnabled();
    in.langPreference = quillfenLangPreference();
    in.autoMode = hooks.autoModeOn();
    in.engine = hooks.agentEngine();
    in.team = hooks.teamMenuState();
    // The permission rows read false when the platform service is missing.
    in.accessibilityTrusted = platform.accessibility && platform.accessibility->trusted();
    in.screenCaptureAllowed = platform.screenCapture && platform.screenCapture->allowed();

    // Made without a parent. It is freed by deleteLater at the next rebuild or when the controller
    // is destroyed.
    auto* menu = new QMenu;
    QHash<QString, QAction*> byId;
    addRows(*this, menu, buildStatusMenuRows(in), byId);
    // value gives nullptr for an absent row, so the pointer stays null and the code that retitles
    // rows skips it.
    autoMenuItem = byId.value(MenuIds::autoMode);
    engineMenuItem = byId.value(MenuIds::engine);
    runMenuItem = byId.value(MenuIds::run);
    connect(this, &QObject::destroyed, menu, [menu] { delete menu; });

    statusItem->setMenu(menu);
    // The old menu may be the one whose row called us: let it finish first.
    if (statusMenu)
        statusMenu->deleteLater();
    statusMenu = menu;
}

bool TavuController::screenshotDefaultEnabled() const
{
    return settingSwitchOn(QStringLiteral("SCREENSHOT"), QStringLiteral("screenshot"));
}

void TavuController::toggleDefaultScreenshot()
{
    // Flips the effective value that settingSwitchOn reads, and stores the result only under the
    // settings key "screenshot".
    const bool next = !screenshotDefaultEnabled();
    updateSettings([next](QJsonObject& s) { s.insert(QStringLiteral("screenshot"), next); });
    rebuildStatusBarMenu();
}

void TavuController::pickLanguage(const QString& lang)
{
    // Only zh, en and vi are stored. Any other value removes the key from the settings.
    const bool known = lang == QLatin1String("zh") || lang == QLatin1String("en") || lang == QLatin1String("vi");
    updateSettings([&](QJsonObject& s) {
        if (known)
            s.insert(QStringLiteral("lang"), lang);
        else
            s.remove(QStringLiteral("lang"));
    });
    rebuildStatusBarMenu();
    // An open canvas relabels itself in the new language.
    if (overlay)
        if (AnnotationView* view = canvas())
            view->refreshLocalizedUI();
}

void TavuController::toggle()
{
    // With a session open it finishes with copying on and no forced autofix. Otherwise it begins
    // one.
    if (overlay)
        finish(true, false, nullptr);
    else
        begin();
}

void TavuController::openRecordWorkbench()
{
    // The bridge is started only when it is not running and a starter hook is set.
    if (!hooks.internalBridgeRunning() && hooks.startInternalBridge)
        hooks.startInternalBridge();
    const std::optional<QUrl> url =
        parseAddress(QStringLiteral("http://127.0.0.1:") + QString::number(hooks.bridgePort) + QStringLiteral("/app/"));
    if (!url)
        return;
    // The page opens 150 ms later. The lambda holds its own copy of the URL.
    QTimer::singleShot(150, this, [page = *url] { openUrl(page); });
}

void TavuController::askAX()
{
    if (Accessibility* ax = Platform::instance().accessibility.get())
        ax->requestTrust();
}

void TavuController::checkForUpdates()
{
    // Without an endpoint no check is made and nothing is shown.
    const std::optional<QUrl> endpoint = updateEndpoint();
    if (!endpoint)
        return;
    const QString running = runningVersion();
    fetchReleaseDocument(*endpoint, running, updateTimeoutMs, [running](UpdateReply reply) {
        const UpdateVerdict verdict = updateVerdict(reply, running);
        // The download page opens only when the verdict offers a download and the first button
        // (index 0) was pressed.
        const int pressed = showAlert(verdict.alert);
        if (verdict.offersDownload && pressed == 0)
            if (const std::optional<QUrl> page = downloadPage())
                openUrl(*page);
    });
}
