/*
 * Pure helpers for verifying one pin: which pin of a note to show, the id text and image name used
 * for it, the status an answer writes, and the screenshot name and pixel place read from the note.
 * None of them touch files or windows, so each result follows only from the JSON it is given.
 */
#include "agent/PinVerifyRules.h"
#include "core/JsonCoerce.h"
#include <QJsonArray>
#include <algorithm>

std::optional<VerifyPick> verifyPick(const QJsonObject& note)
{
    const QJsonValue pinsValue = note.value(QStringLiteral("pins"));
    const QJsonArray pins = pinsValue.toArray();
    if (!pinsValue.isArray() || pins.isEmpty() ||
        !std::all_of(pins.begin(), pins.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return std::nullopt;
    // Starts at the last pin and moves only if an "ai-fixed" pin is found; with three pins and the
    // second one ai-fixed, the index is 1.
    int index = int(pins.size()) - 1;
    for (int i = 0; i < pins.size(); ++i) {
        const QJsonValue status = pins.at(i).toObject().value(QStringLiteral("status"));
        if (status.isString() && status.toString() == QLatin1String("ai-fixed")) {
            index = i;
            break;
        }
    }
    return VerifyPick{index, verifyPinId(pins.at(index).toObject(), index)};
}

QString verifyPinId(const QJsonObject& pin, int index)
{
    // Any id that jsonInt turns into 0 falls back to the 1-based position, so index 2 gives "3".
    if (const qint64 id = jsonInt(pin.value(QStringLiteral("id"))))
        return QString::number(id);
    return QString::number(index + 1);
}

QString verificationImageName(const QString& noteId, const QString& pinId)
{
    return QStringLiteral("verify-") + noteId + u'-' + pinId + QStringLiteral(".png");
}

QString verifyStatus(VerifyAnswer answer)
{
    return answer == VerifyAnswer::Confirm ? QStringLiteral("confirmed") : QStringLiteral("open");
}

std::optional<QString> noteScreenshotName(const QJsonObject& note)
{
    const QJsonValue shot = note.value(QStringLiteral("screenshot"));
    const QString name = shot.toString();
    // Refusing '/', "." and ".." keeps the name to one entry inside the shots folder.
    if (!shot.isString() || name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return std::nullopt;
    return name;
}

QPoint pinPixel(const QJsonObject& pin)
{
    // Far-off values stay far off instead of wrapping into the image.
    const auto coordinate = [&pin](const char* key) {
        // For example, an x_px of 5e12 becomes 1000000000 before the int cast.
        return int(std::clamp<qint64>(jsonInt(pin.value(QLatin1String(key))), -1000000000, 1000000000));
    };
    return QPoint(coordinate("x_px"), coordinate("y_px"));
}
