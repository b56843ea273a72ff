#pragma once
#include <QJsonValue>
#include <QString>
#include <optional>

// Names that come from an invitation, a settings file, the environment or a server end up in folder names and
// URL paths; these rules keep each of them inside its one folder or path segment.

// Letters, digits, ".", "_" and "-" stay; every other character (also "/" and "\") becomes "-".
QString safeNameChars(const QString& text);
// A team project name as a folder name: safeNameChars, and "inbox" when that leaves "", "." or "..".
QString cleanProjectName(const QString& text);
// The text percent-encoded as exactly one URL path segment ("/" too); none for "." and "..", which a path
// would resolve instead of naming.
std::optional<QString> urlPathSegment(const QString& text);
// A pin's "id" written out as text: a number as its digits, a text as it is, "0" for anything else.
QString pinIdText(const QJsonValue& id);
