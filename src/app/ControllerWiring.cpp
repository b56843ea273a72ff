#include "app/ControllerWiring.h"
#include "agent/AutoConfig.h"
#include "agent/HandoffPrompt.h"
#include "agent/ProjectBindings.h"
#include "agent/ProjectFolderDialog.h"
#include "app/TavuController.h"
#include "platform/Platform.h"
#include <QFile>

namespace {
void notifyUser(const QString& title, const QString& body)
{
    if (Notifier* n = Platform::instance().notifier.get())
        n->notify(title, body);
}

// The autofix run needs the companion tool, which this build does not ship: the session goes through the
// binding steps and then lands on the clipboard, as it does when the tool cannot be found.
void startAutoFixWithoutCompanion(const QJsonObject& json, const QString& noteFile, const QByteArray& data)
{
    const QString target = bindingTarget(json);
    if (target.isEmpty()) {
        copyPrompt(data);
        notifyUser(QStringLiteral("没有可绑定的目标"), QStringLiteral("这次已复制交接提示。"));
        return;
    }
    if (!lookupFolder(target)) {
        const std::optional<QString> folder = askProjectFolder(target);
        if (!folder) {
            copyPrompt(data);
            return;
        }
        saveBinding(target, *folder);
    }
    notifyUser(QStringLiteral("找不到 quillfen"), QStringLiteral("设置 QUILLFEN_CLI，或把 quillfen 放到 PATH。"));
    QFile f(noteFile);
    if (f.open(QIODevice::ReadOnly))
        copyPrompt(f.readAll());
}
} // namespace

void wireController(TavuController& c)
{
    ControllerHooks& h = c.hooks;
    h.handoffRules = [] { return handoffRules(); };
    h.copyPrompt = [](const QByteArray& bytes) { copyPrompt(bytes); };
    h.autoModeOn = [] { return loadAutoConfig().autoMode; };
    h.agentEngine = [] { return loadAutoConfig().engine; };
    h.toggleAutoMode = [] { toggleAutoMode(); };
    h.toggleEngine = [] { toggleEngine(); };
    h.startAutoFixAfterSend = startAutoFixWithoutCompanion;
}
