#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

// A note's target as projects.json keys it: an address with "://" becomes its origin (scheme, "://", host and
// an explicit port, in the case written); anything else is only trimmed.
QString normalizeTarget(const QString& target);
// What the note was made on: the first pin's page origin, else the window title, else the application
// name; empty when the note names none of them.
QString bindingTarget(const QJsonObject& note);
// The project folder bound to the target (normalised first, then as written); none when unbound.
std::optional<QString> lookupFolder(const QString& target);
// Binds the normalised target to the folder in projects.json, keeping other bindings and keys.
void saveBinding(const QString& target, const QString& folder);
