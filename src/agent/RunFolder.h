#pragma once
#include <QString>

// The companion tool's run files: ~/.quillfen/runs/<session>/status.json and round-<n>/ beside it.
// The session id is the note file's name less its extension.
QString sessionIdForNote(const QString& noteFile);
QString runFolder(const QString& session);
QString runStatusPath(const QString& session);
// Neither created nor tested.
QString roundPath(const QString& session, qint64 round);
// The folder as the notifications name it, the tilde unexpanded.
QString runFolderForDisplay(const QString& session);
