/*
 * Looks up a program setting in the environment, trying the QUILLFEN_ name before the BREVOK_ one.
 */
#include "core/Env.h"
#include <QByteArray>
#include <cstdlib>

std::optional<QString> quillfenEnv(const QString& key)
{
    for (const char* prefix : {"QUILLFEN_", "BREVOK_"}) {
        const QByteArray name = QByteArray(prefix) + key.toUtf8();
        const char* value = std::getenv(name.constData());
        // An empty value is skipped, so an empty QUILLFEN_ variable still lets BREVOK_ decide.
        if (value && *value)
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}
