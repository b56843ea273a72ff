#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the scope check tells the user, and what its revert would touch.
struct ScopeReport {
    QString text;        // lines joined by line feeds
    QStringList paths;   // revertable paths, each once, in the order first reported
    bool moved = false;  // HEAD is no longer the recorded one
};

// One changed path and its added plus deleted lines (0 for binary and untracked files).
struct ChangedEntry {
    QString path;
    int lines = 0;
    bool operator==(const ChangedEntry&) const = default;
};

// Everything the report is built from, gathered from git and the project's files.
struct ScopeFacts {
    QString baseHead;                    // the recorded head
    QString currentHead;                 // empty when git gave nothing
    QString dotName;                     // ".quillfen" or ".brevok"
    QList<ChangedEntry> entries;
    std::optional<QStringList> prefixes; // none: no scope file
    QStringList topDirs;
};

// The prefixes of a scope.txt text: "#" starts a comment, spaces and tabs around a prefix are dropped, and a
// carriage return before a line feed belongs to the line end.
QStringList parseScopePrefixes(const QString& text);
bool isDependencyFile(const QString& path);
// `git diff --numstat -z` output as entries; unparsable counts are 0.
QList<ChangedEntry> parseNumstatZ(const QByteArray& out);
// NUL-separated git output as texts, empty items dropped.
QStringList splitNul(const QByteArray& out);
ScopeReport buildScopeReport(const ScopeFacts& facts);
