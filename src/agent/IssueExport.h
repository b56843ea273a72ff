#pragma once
#include "agent/GithubIssue.h"
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The status menu's export: the note as a checklist on the clipboard and, when a token and repository are
// set, as a new GitHub issue filed in the background.
class IssueExport : public QObject {
public:
    using QObject::QObject;

    // The open session's note; none when no session is open.
    std::function<std::optional<QJsonObject>()> openNote = [] { return std::optional<QJsonObject>(); };
    std::function<QString()> notesDir = [] { return QString(); };
    std::function<void(const QString& text)> setClipboard = [](const QString&) {};
    std::function<void(const QString& message, const QString& informative)> alert = [](const QString&, const QString&) {};
    QString apiBase = githubApiBase;

    void exportIssue();
    // The token: GITHUB_TOKEN when it exists (even empty), else GH_TOKEN, else empty.
    static QString githubToken();
};
