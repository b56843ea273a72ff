#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// "zh", "en", "vi" or "auto".
QString quillfenLangPreference();
// "zh", "en" or "vi".
QString quillfenEffectiveLang();
// The localised text for a key, falling back to "en", then "zh", then the key itself.
QString quillfenText(const QString& key);

// Tests only: the system's preferred languages (none = ask the system), and forgetting the catalogue.
void quillfenSetSystemLanguages(std::optional<QStringList> languages);
void quillfenResetCatalog();
// Tests only: read the catalogue from this file instead of the built-in resource (empty = default search).
void quillfenSetCatalogPath(const QString& path);
