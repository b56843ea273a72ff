#pragma once
#include "agent/CompanionCommand.h"
#include <QString>
#include <QStringList>

// The companion tool's "autofix" argument list for one round: the note, the round, then the feedback and the
// pin when they are not empty.
QStringList autofixArguments(const CompanionCommand& command, const QString& noteFile, qint64 round,
                             const QString& feedback, const QString& pin);
// The "revert" argument list for a session's round.
QStringList revertArguments(const CompanionCommand& command, const QString& session, qint64 round);
