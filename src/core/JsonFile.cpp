#include "core/JsonFile.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

std::optional<QJsonObject> parseJsonObject(const QByteArray& bytes)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QJsonObject> readJsonObjectFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseJsonObject(f.readAll());
}

QByteArray prettyJson(const QJsonObject& obj)
{
    return QJsonDocument(obj).toJson(QJsonDocument::Indented);
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, bool privateFile, QString* error)
{
    QSaveFile f(path);
    const auto fail = [&] {
        if (error)
            *error = f.errorString();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly))
        return fail();
    if (privateFile)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit() flushes too but ignores a write the disk cut short (full, or over the size limit), and would put
    // the short file in place of the whole one.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const bool r = fail();
        f.cancelWriting();
        return r;
    }
    if (!f.commit())
        return fail();
    return true;
}

bool writeJsonFileAtomic(const QString& path, const QJsonObject& obj, bool privateFile)
{
    return writeFileAtomic(path, prettyJson(obj), privateFile);
}
