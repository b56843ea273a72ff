/*
 * Reads and writes the engine and automatic-mode keys of the agent's config.json and turns them
 * into status menu titles. Every call to the load, toggle and refresh functions reads the file
 * afresh rather than keeping a cached copy. The two toggles read the settings, save the flipped
 * one and then retitle the menu rows.
 */
#include "agent/AutoConfig.h"
#include "core/OwnJsonFile.h"
#include "agent/AgentFiles.h"
#include "core/JsonFile.h"
#include "core/Localization.h"
#include <QAction>
#include <QFileInfo>

namespace {

// Menu texts treat "&" as a shortcut marker; an engine name from the file is shown as written.
QString menuLiteral(const QString& title)
{
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A JSON number 1 or 0 stands for true or false as well.
bool readsAsTrue(const QJsonValue& value, bool fallback)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        if (value.toDouble() == 1)
            return true;
        if (value.toDouble() == 0)
            return false;
    }
    return fallback;
}

} // namespace

AutoConfig loadAutoConfig()
{
    // A missing or unreadable file reads as an empty object, so both defaults below apply.
    const QJsonObject config = readOwnJsonFile(configJsonPath()).value_or(QJsonObject());
    AutoConfig result;
    result.engine = config.value(QStringLiteral("engine")).toString();
    // A missing or non-text "engine" value gives an empty string and falls back to "claude".
    if (result.engine.isEmpty())
        result.engine = QStringLiteral("claude");
    // Examples: no "auto" key gives true, "auto": 0 gives false, and "auto": 2 or "auto": "yes"
    // fall back to true.
    result.autoMode = readsAsTrue(config.value(QStringLiteral("auto")), true);
    return result;
}

void saveAutoConfig(const QString& engine, bool autoMode)
{
    const QString path = configJsonPath();
    QJsonObject config;
    if (QFileInfo::exists(path)) {
        // A corrupt file has been moved aside by now; one we cannot read at all must not be replaced by ours.
        const auto existing = readOwnJsonFile(path);
        // A read that fails while the file is still there means the file could not be read at all,
        // so nothing is written. A file that is gone after the read starts again from an empty
        // object.
        if (!existing && QFileInfo::exists(path))
            return;
        config = existing.value_or(QJsonObject());
    }
    // Only these two keys are overwritten; every other key read from the file is written back as
    // it was.
    config.insert(QStringLiteral("engine"), engine);
    config.insert(QStringLiteral("auto"), autoMode);
    writeJSONFile(path, config);
}

QString autoMenuTitle(bool autoMode)
{
    return quillfenText(autoMode ? QStringLiteral("menu.auto.on") : QStringLiteral("menu.auto.off"));
}

QString engineMenuTitle(const QString& engine)
{
    // Known engines get their product names, and any other name is shown raw. Callers pass the
    // title through menuLiteral, so a "&" in the name shows as written.
    if (engine == QLatin1String("codex"))
        return QStringLiteral("引擎:Codex");
    if (engine == QLatin1String("claude"))
        return QStringLiteral("引擎:Claude Code");
    return QStringLiteral("引擎:") + engine;
}

void refreshAutoMenu(QAction* autoMenuItem, QAction* engineMenuItem)
{
    // With neither row given, the file is not read at all.
    if (!autoMenuItem && !engineMenuItem)
        return;
    const AutoConfig config = loadAutoConfig();
    if (autoMenuItem)
        autoMenuItem->setText(menuLiteral(autoMenuTitle(config.autoMode)));
    if (engineMenuItem)
        engineMenuItem->setText(menuLiteral(engineMenuTitle(config.engine)));
}

void toggleAutoMode(QAction* autoMenuItem, QAction* engineMenuItem)
{
    const AutoConfig config = loadAutoConfig();
    saveAutoConfig(config.engine, !config.autoMode);
    refreshAutoMenu(autoMenuItem, engineMenuItem);
}

void toggleEngine(QAction* autoMenuItem, QAction* engineMenuItem)
{
    const AutoConfig config = loadAutoConfig();
    // Only "claude" switches to "codex"; "codex" and any other name switch to "claude".
    const QString next = config.engine == QLatin1String("claude") ? QStringLiteral("codex") : QStringLiteral("claude");
    saveAutoConfig(next, config.autoMode);
    refreshAutoMenu(autoMenuItem, engineMenuItem);
}
