/*
 * Decodes bytes as UTF-8 strictly, giving none for any invalid sequence, including one cut off at
 * the end, instead of replacement characters; readUtf8File applies it to a whole file.
 */
#include "agent/Utf8File.h"
#include <QFile>
#include <QStringDecoder>

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> readUtf8File(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeUtf8Strict(f.readAll());
}
