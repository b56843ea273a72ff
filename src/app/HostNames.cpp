/*
 * Finds names for the machine and the user: the pretty host name from a machine-info file of
 * shell-style KEY=value lines, falling back to the system host name, and the login name from the
 * password database, then LOGNAME or USER.
 */
#include "app/HostNames.h"
#include <QFile>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace {

// One shell-style value: quotes removed, backslash escapes resolved.
QString unquote(const QString& raw)
{
    QString out;
    QChar quote;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // Quote characters toggle quoting and are dropped, and inside single quotes a backslash
        // stays literal. For example "Lab \"A\"" gives Lab "A", and 'a\b' gives a\b.
        if (quote.isNull() && (c == '"' || c == '\'')) {
            quote = c;
        } else if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
            out += raw[++i];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString prettyHostNameFrom(const QByteArray& machineInfo)
{
    QString found;
    // Comment lines are skipped, and when the key appears more than once the last one wins; no
    // match gives an empty result.
    for (const QByteArray& rawLine : machineInfo.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith('#') || !line.startsWith(QLatin1String("PRETTY_HOSTNAME=")))
            continue;
        found = unquote(line.mid(int(qstrlen("PRETTY_HOSTNAME="))));
    }
    return found.trimmed();
}

QString prettyHostName(const QString& machineInfoPath)
{
    QFile f(machineInfoPath);
    if (f.open(QIODevice::ReadOnly)) {
        // Reads at most 64 KiB; an empty pretty name falls through to the host name, and an empty
        // host name to unknown.
        const QString pretty = prettyHostNameFrom(f.read(64 * 1024));
        if (!pretty.isEmpty())
            return pretty;
    }
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

QString loginUserName()
{
    // Uses the effective user id, so the name follows the user the process runs as; an entry with
    // an empty name falls back to the environment.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    for (const char* var : {"LOGNAME", "USER"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            return v;
    }
    return {};
}
