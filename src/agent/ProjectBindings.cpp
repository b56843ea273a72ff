/*
 * Keys project folders by the place a note was made on, stored under "bindings" in projects.json.
 * Addresses are cut down to their origin through splitOrigin, so all pages of one origin share a
 * binding. Window titles and application names are only trimmed. Lookups try the normalised key
 * and then the raw one, while saves write only the normalised key, merged into the existing
 * bindings.
 */
#include "agent/ProjectBindings.h"
#include "core/OwnJsonFile.h"
#include "agent/AgentFiles.h"
#include "agent/OriginSplitter.h"
#include <QJsonArray>

QString normalizeTarget(const QString& target)
{
    const QString trimmed = target.trimmed();
    if (!trimmed.contains(QStringLiteral("://")))
        return trimmed;
    const auto origin = splitOrigin(trimmed);
    if (!origin)
        return trimmed;
    QString result = origin->scheme + QStringLiteral("://") + origin->host;
    if (origin->port)
        result += QLatin1Char(':') + QString::number(*origin->port);
    return result;
}

QString bindingTarget(const QJsonObject& note)
{
    const QJsonValue pins = note.value(QStringLiteral("pins"));
    if (pins.isArray()) {
        for (const QJsonValue& pin : pins.toArray()) {
            const QJsonValue url = pin.toObject().value(QStringLiteral("page")).toObject().value(QStringLiteral("url"));
            if (!url.isString())
                continue;
            const QString target = normalizeTarget(url.toString());
            // A url without "://" stays without it and is skipped. One that fails to split comes
            // back trimmed and still counts.
            if (target.contains(QStringLiteral("://")))
                return target;
        }
    }
    const QJsonValue title = note.value(QStringLiteral("window")).toObject().value(QStringLiteral("title"));
    if (title.isString() && !title.toString().trimmed().isEmpty())
        return title.toString().trimmed();
    const QJsonValue name = note.value(QStringLiteral("app")).toObject().value(QStringLiteral("name"));
    if (name.isString() && !name.toString().trimmed().isEmpty())
        return name.toString().trimmed();
    return QString();
}

std::optional<QString> lookupFolder(const QString& target)
{
    // A missing or unreadable projects.json reads as no bindings.
    const auto bindings = stringMap(readOwnJsonFile(projectsJsonPath()).value_or(QJsonObject()).value(QStringLiteral("bindings")));
    // The raw target is tried second, so a key stored exactly as written is still found; when both
    // forms match, the lookup simply repeats.
    for (const QString& key : {normalizeTarget(target), target}) {
        const QString folder = bindings.value(key);
        if (!folder.isEmpty())
            return folder;
    }
    return std::nullopt;
}

void saveBinding(const QString& target, const QString& folder)
{
    const QString key = normalizeTarget(target);
    // A target that is empty after trimming is never stored.
    if (key.isEmpty())
        return;
    const QString path = projectsJsonPath();
    QJsonObject projects = readOwnJsonFile(path).value_or(QJsonObject());
    auto bindings = stringMap(projects.value(QStringLiteral("bindings")));
    bindings.insert(key, folder);
    QJsonObject stored;
    // The merged map is copied back into a JSON object that replaces "bindings", while the other
    // keys of projects are kept.
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        stored.insert(it.key(), it.value());
    projects.insert(QStringLiteral("bindings"), stored);
    writeJSONFile(path, projects);
}
