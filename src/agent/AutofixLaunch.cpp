/*
 * Builds the companion tool's own words for the autofix and revert commands and hands them to the
 * command object, which forms the full argument list.
 */
#include "agent/AutofixLaunch.h"

QStringList autofixArguments(const CompanionCommand& command, const QString& noteFile, qint64 round,
                             const QString& feedback, const QString& pin)
{
    QStringList own{QStringLiteral("autofix"), noteFile, QStringLiteral("--round"), QString::number(round)};
    // Empty feedback or pin is left out. For example, round 2 with feedback "x" gives: autofix
    // note --round 2 --feedback x.
    if (!feedback.isEmpty())
        own << QStringLiteral("--feedback") << feedback;
    if (!pin.isEmpty())
        own << QStringLiteral("--pin") << pin;
    return command.arguments(own);
}

QStringList revertArguments(const CompanionCommand& command, const QString& session, qint64 round)
{
    return command.arguments({QStringLiteral("revert"), session, QString::number(round)});
}
