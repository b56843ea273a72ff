#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

// Where the project stood when a note went to the agent: last-handoff.json in the project's dot-directory.
// Besides the commit it records the work tree's uncommitted state ("worktree", a `git stash create` commit,
// empty when clean) and the untracked files of that moment, so the user's own edits are never taken for the
// agent's. Nothing is written outside a git work tree with a commit; failures are silent.
void recordHandoffBaseline(const QString& project);
QString handoffBaselineFile(const QString& project);
// The baseline when it is a JSON object whose "head" is a non-empty hexadecimal text.
std::optional<QJsonObject> readHandoffBaseline(const QString& project);
