#pragma once
#include <QString>
#include <optional>

// What a team invitation carries.
struct TeamInvitePayload {
    QString url;       // team server base address, http:// or https://
    QString token;     // bearer token, never empty
    QString project;   // one folder name
    QString name;      // the member's display name, possibly empty
    QString role;      // never empty ("member" by default)
    bool operator==(const TeamInvitePayload&) const = default;
};

// The first "PXT1." token in a text, also inside the code item of a "quillfen://" link; none when there is none.
std::optional<QString> extractTeamInvite(const QString& text);
// The decoded invitation in a text; none when no token is found or it does not decode to a usable one.
std::optional<TeamInvitePayload> parseTeamInvite(const QString& text);
