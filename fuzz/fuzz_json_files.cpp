// Every reader of a JSON file the program reads, fed any bytes as that file. The first byte picks the file.
#include "FuzzSupport.h"
#include "agent/AutoConfig.h"
#include "agent/ProjectBindings.h"
#include "bridge/BridgeOrigin.h"
#include "core/Home.h"
#include "core/OwnJsonFile.h"
#include "core/Settings.h"
#include <QFile>
#include <QJsonObject>
#include <cstdint>

namespace {
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString home = fuzzHome();
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QString dot = home + QStringLiteral("/.quillfen/");
    switch (data[0] % 4) {
    case 0:
        put(settingsPath(), bytes);
        readSettings();
        break;
    case 1:
        put(dot + QStringLiteral("config.json"), bytes);
        loadAutoConfig();
        bridgeExtensionId();
        break;
    case 2:
        put(dot + QStringLiteral("projects.json"), bytes);
        lookupFolder(QStringLiteral("http://localhost:3000"));
        bridgeAllowOrigins();
        break;
    case 3:
        put(quillfenHome() + QStringLiteral("/notices.json"), bytes);
        readOwnJsonFile(quillfenHome() + QStringLiteral("/notices.json"));
        break;
    }
    // Corrupt files are moved aside: keep the folder from filling up over a long run.
    for (const QString& folder : {dot, quillfenHome() + QStringLiteral("/")}) {
        QDir d(folder);
        for (const QString& name : d.entryList({QStringLiteral("*.corrupt-*")}, QDir::Files))
            d.remove(name);
    }
    return 0;
}
