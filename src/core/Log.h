#pragma once
#include <QString>

// One diagnostic line (with its prefix, such as "quillfen: " or "tavu-bridge") to standard error and syslog.
void quillfenLog(const QString& line);
