#pragma once
#include <QString>

// One diagnostic line (with its prefix, such as "quillfen: " or "tavu-bridge") to standard error and syslog.
void quillfenLog(const QString& line);

// A value from outside (a page, another program, a file) made safe to put inside a log line: control
// characters, line and paragraph separators become visible escapes, so a peer cannot start a line of its own.
QString logSafe(const QString& value);
