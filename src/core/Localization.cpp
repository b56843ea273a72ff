/*
 * Picks the interface language and looks up localised strings. The preference comes from the LANG
 * environment setting, then the settings file, else "auto", which resolves through the system's
 * interface languages. The catalogue maps each key to its texts by language; it is loaded on the
 * first lookup and cached. The test hooks replace the system languages or the catalogue file and
 * drop the cache.
 */
#include "core/Localization.h"
#include "core/Env.h"
#include "core/Settings.h"
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {
using Catalog = QHash<QString, QHash<QString, QString>>;
std::optional<Catalog> cachedStringsCatalog;
std::optional<QStringList> systemLanguagesOverride;
QString catalogPathOverride;

bool isLang(const QString& s)
{
    // After lower-casing only these three codes are accepted, so "EN" counts but "en-US" or "fr"
    // falls through to the next source.
    return s == QLatin1String("zh") || s == QLatin1String("en") || s == QLatin1String("vi");
}

std::optional<Catalog> parseCatalog(const QByteArray& bytes)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Catalog catalog;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // One malformed entry rejects the whole catalogue, so every lookup then returns its key.
        if (!it.value().isObject())
            return std::nullopt;
        QHash<QString, QString> entry;
        const QJsonObject langs = it.value().toObject();
        for (auto l = langs.begin(); l != langs.end(); ++l) {
            if (!l.value().isString())
                return std::nullopt;
            entry.insert(l.key(), l.value().toString());
        }
        catalog.insert(it.key(), entry);
    }
    return catalog;
}

std::optional<Catalog> loadCatalog()
{
    // The catalogue ships inside the program; a file in the working directory serves when it does not.
    QStringList candidates;
    // An override is the only path tried; otherwise the built-in resource comes before the
    // working-directory file.
    if (!catalogPathOverride.isEmpty())
        candidates << catalogPathOverride;
    else
        candidates << QStringLiteral(":/strings.json") << QDir::current().filePath(QStringLiteral("strings.json"));
    for (const QString& path : candidates) {
        QFile f(path);
        if (!f.exists())
            continue;
        // A file that exists but will not open ends the search instead of moving on to the next
        // candidate.
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return parseCatalog(f.readAll());
    }
    return std::nullopt;
}
} // namespace

QString quillfenLangPreference()
{
    if (auto env = quillfenEnv(QStringLiteral("LANG"))) {
        const QString lower = env->toLower();
        if (isLang(lower))
            return lower;
    }
    // Settings are read afresh on every call, so a changed file takes effect on the next lookup.
    const QJsonValue lang = readSettings().value(QStringLiteral("lang"));
    if (lang.isString()) {
        const QString lower = lang.toString().toLower();
        if (isLang(lower))
            return lower;
    }
    return QStringLiteral("auto");
}

QString quillfenEffectiveLang()
{
    const QString pref = quillfenLangPreference();
    if (isLang(pref))
        return pref;
    const QStringList system = systemLanguagesOverride ? *systemLanguagesOverride : QLocale::system().uiLanguages();
    // Only the first system language counts, by prefix: "zh-Hant-TW" gives zh, "vi-VN" gives vi,
    // and anything else or an empty list gives en.
    const QString first = system.isEmpty() ? QStringLiteral("en") : system.first().toLower();
    if (first.startsWith(QLatin1String("zh")))
        return QStringLiteral("zh");
    if (first.startsWith(QLatin1String("vi")))
        return QStringLiteral("vi");
    return QStringLiteral("en");
}

QString quillfenText(const QString& key)
{
    const QString lang = quillfenEffectiveLang();
    // A failed load leaves the cache empty, so the next lookup tries to load again.
    if (!cachedStringsCatalog)
        cachedStringsCatalog = loadCatalog();
    if (!cachedStringsCatalog)
        return key;
    const auto entry = cachedStringsCatalog->constFind(key);
    if (entry == cachedStringsCatalog->constEnd())
        return key;
    // The effective language is tried first, then en, then zh; when lang is en, the en step simply
    // runs twice.
    for (const QString& l : {lang, QStringLiteral("en"), QStringLiteral("zh")}) {
        const auto text = entry->constFind(l);
        if (text != entry->constEnd())
            return *text;
    }
    return key;
}

void quillfenSetSystemLanguages(std::optional<QStringList> languages)
{
    systemLanguagesOverride = std::move(languages);
}

void quillfenResetCatalog()
{
    cachedStringsCatalog.reset();
}

void quillfenSetCatalogPath(const QString& path)
{
    catalogPathOverride = path;
    // Dropping the cache makes the next lookup load from the new path.
    cachedStringsCatalog.reset();
}
