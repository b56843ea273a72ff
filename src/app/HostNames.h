#pragma once
#include <QString>

// The computer's name for people: PRETTY_HOSTNAME from the machine-info file, else the host name, else
// "unknown". The file is a parameter so that tests can point elsewhere.
QString prettyHostName(const QString& machineInfoPath = QStringLiteral("/etc/machine-info"));
// The value of PRETTY_HOSTNAME in machine-info text (shell-style KEY=VALUE lines); empty when absent.
QString prettyHostNameFrom(const QByteArray& machineInfo);
// The login name of the current user; empty when the system knows none.
QString loginUserName();
