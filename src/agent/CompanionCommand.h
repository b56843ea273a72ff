#pragma once
#include <QString>
#include <QStringList>

// How the companion tool is started: an executable and the arguments that come before every command's own.
// The leading list is empty for a found executable and holds the helper script for the Python interpreter.
struct CompanionCommand {
    QString executable;
    QStringList leading;

    // The full argument list of one command: the leading arguments, then the command's own.
    QStringList arguments(const QStringList& own) const { return leading + own; }
    bool operator==(const CompanionCommand&) const = default;
};
