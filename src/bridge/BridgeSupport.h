#pragma once
#include "core/StrictInteger.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// A non-zero 16-bit port written as digits with an optional leading "+".
std::optional<quint16> bridgeParsePortValue(const QString& text);
// The port after the first `option` in `args`, else the environment variable `envName`, else `fallback`.
quint16 bridgePortFrom(const QStringList& args, const QString& option, const char* envName, quint16 fallback);
// 32 lower-case hex digits from 16 bytes of the kernel's random source; none if it cannot be read.
std::optional<QString> bridgeMakeSessionToken();
// Equal texts, compared without an early exit so that timing tells nothing about a token.
bool bridgeConstantTimeEqual(const QString& a, const QString& b);
// Raises the soft limit on open files to the hard limit, so that held connections meet the server's own cap
// first. False when the limit could not be read or set.
bool bridgeRaiseOpenFileLimit();
// The soft limit on open files.
qint64 bridgeOpenFileLimit();
