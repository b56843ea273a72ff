#pragma once
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <optional>

// What a verification picks and writes, without a window: the pin of the newest note, its id text, the names
// of the files involved and the status an answer gives.

// The pin shown: its index in the note's "pins" and the id text used in the image name and the status post.
struct VerifyPick {
    int index = -1;
    QString pinId;
    bool operator==(const VerifyPick&) const = default;
};
// The first pin whose "status" is "ai-fixed", else the last one. None unless "pins" is a non-empty list of
// objects.
std::optional<VerifyPick> verifyPick(const QJsonObject& note);
// The decimal text of the pin's integer "id" when that is not 0, else index + 1.
QString verifyPinId(const QJsonObject& pin, int index);
// "verify-<note id>-<pin id>.png", in the shots folder.
QString verificationImageName(const QString& noteId, const QString& pinId);

enum class VerifyAnswer { Confirm, SendBack };
// "confirmed" or "open".
QString verifyStatus(VerifyAnswer answer);

// The note's "screenshot" when it names one plain file (the shots folder's), nothing that climbs out.
std::optional<QString> noteScreenshotName(const QJsonObject& note);
// The pin's place in the session screenshot's pixels ("x_px", "y_px").
QPoint pinPixel(const QJsonObject& pin);
