#pragma once
#include <QString>

// One diagnostic line (with its prefix, such as "quillfen: " or "tavu-bridge") to standard error and syslog.
// The whole line goes through logSafe, so values from outside inside it cannot break it.
// A line repeated many times a minute is written a few times and then summed up (LogRepeatLimiter).
void quillfenLog(const QString& line);

// A value from outside (a page, another program, a file) made safe to put inside a log line: control
// characters, line and paragraph separators become visible escapes, so a peer cannot start a line of its own.
// Applying it twice changes nothing more.
QString logSafe(const QString& value);

// A page address for a log line: without its query and fragment (which may carry tokens or personal data),
// then made safe like any outside value.
QString logSafeAddress(const QString& address);
