#pragma once
#include <QString>

// A folder only this user can enter (mode 0700) for temporary files: under $XDG_RUNTIME_DIR when set,
// else a per-user folder in the system's temporary folder. Created on first use; empty when that fails.
QString quillfenPrivateTempDir();
// Removes a previous file of that name without following links; false when something else stands there.
bool removeStaleTempFile(const QString& path);
