#include "core/JsonFile.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

std::optional<QJsonObject> readJsonObjectFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QByteArray prettyJson(const QJsonObject& obj)
{
    return QJsonDocument(obj).toJson(QJsonDocument::Indented);
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, bool privateFile)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (privateFile)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool writeJsonFileAtomic(const QString& path, const QJsonObject& obj, bool privateFile)
{
    return writeFileAtomic(path, prettyJson(obj), privateFile);
}
