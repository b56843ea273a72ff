#pragma once
#include "agent/ScopeReport.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the agent changed since the last hand-off, and the revert of exactly those changes. Reads the scope
// file, the baseline and git anew on every call; keeps nothing in between.
class ScopeCheck {
public:
    std::function<std::optional<QString>()> projectDir;
    // A modal question: the index of the chosen button (0 = the first, the default), -1 when closed.
    std::function<int(const QString& message, const QString& informative, const QStringList& buttons)> ask;

    // The prefixes of scope.txt; none when there is no readable scope file.
    static std::optional<QStringList> scopePrefixes(const QString& project);
    ScopeReport scopeCheck() const;
    // The untracked files among paths that a revert would move to the trash.
    static QStringList filesToTrash(const QStringList& paths, const QString& project);
    // Restores tracked paths to their hand-off state and moves new files to the desktop trash.
    static void rejectScope(const QStringList& paths, const QString& project);
    // The menu action: the report in an alert, and the revert when the user asks for it.
    void checkScope() const;
};
