#pragma once
#include <QList>
#include <QString>

// A version text as a list of numbers: white space and "v"/"V" trimmed from both ends, anything from the first
// "-" on dropped, then the dotted pieces, each 0 unless it is a plain (optionally signed) 64-bit integer.
QList<qint64> versionNumbers(const QString& version);
// Whether a is newer than b, position by position with missing positions as 0; equal versions are not newer.
bool isNewerVersion(const QString& a, const QString& b);
