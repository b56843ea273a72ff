/*
 * Builds the scope report text and its revertable path list from gathered facts, with the parsers
 * those facts come from. buildScopeReport sorts each changed path into out-of-scope, dependency
 * and new-top-level lists, prints each capped at 30 lines, and collects every listed path once
 * into report.paths; a large change makes every path revertable.
 */
#include "agent/ScopeReport.h"
#include <QSet>

namespace {

// Sections print at most 30 paths each but every path still enters report.paths; a change is large
// above 400 lines in all or above 8 files.
constexpr int sectionShown = 30;
constexpr int bigLines = 400;
constexpr int bigFiles = 8;

QString trimBlanks(QString s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t'))
        ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t'))
        --b;
    return s.mid(a, b - a);
}

// A plain string prefix test: the prefix "src" also matches "src2/a.c"; a slash must be written in
// the prefix to limit it to a folder.
bool inScope(const QString& path, const QStringList& prefixes)
{
    for (const QString& p : prefixes)
        if (path.startsWith(p))
            return true;
    return false;
}

QString firstComponent(const QString& path)
{
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? path : path.left(slash);
}

} // namespace

QStringList parseScopePrefixes(const QString& text)
{
    QStringList prefixes;
    // Empty lines vanish in the split; a line that is only a carriage return or only a comment
    // becomes empty after trimming and is dropped too.
    for (QString line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0)
            line = line.left(hash);
        const QString prefix = trimBlanks(line);
        if (!prefix.isEmpty())
            prefixes << prefix;
    }
    return prefixes;
}

bool isDependencyFile(const QString& path)
{
    static const QSet<QString> names = {
        QStringLiteral("package.json"),  QStringLiteral("package-lock.json"), QStringLiteral("yarn.lock"),
        QStringLiteral("pnpm-lock.yaml"), QStringLiteral("packages.lock.json"), QStringLiteral("Package.swift"),
        QStringLiteral("Package.resolved"), QStringLiteral("go.mod"),          QStringLiteral("go.sum"),
        QStringLiteral("requirements.txt"), QStringLiteral("poetry.lock"),     QStringLiteral("Pipfile"),
        QStringLiteral("Pipfile.lock"),  QStringLiteral("Cargo.toml"),        QStringLiteral("Cargo.lock"),
        QStringLiteral("composer.json"), QStringLiteral("composer.lock"),     QStringLiteral("Gemfile"),
        QStringLiteral("Gemfile.lock"),  QStringLiteral("Podfile"),           QStringLiteral("Podfile.lock"),
    };
    // Only the last path component is matched, so a lock file in any subfolder counts, as does any
    // name ending in .csproj.
    const QString last = path.section(u'/', -1);
    return names.contains(last) || last.endsWith(QStringLiteral(".csproj"));
}

QStringList splitNul(const QByteArray& out)
{
    QStringList items;
    for (const QByteArray& item : out.split('\0'))
        if (!item.isEmpty())
            items << QString::fromUtf8(item);
    return items;
}

QList<ChangedEntry> parseNumstatZ(const QByteArray& out)
{
    // Each record is "added\tdeleted\tpath\0" (renames are turned off, so no two-path records).
    QList<ChangedEntry> entries;
    for (const QByteArray& record : out.split('\0')) {
        const QList<QByteArray> fields = record.split('\t');
        // A record with fewer than three tab-separated fields, such as the empty one after the
        // final NUL, is skipped.
        if (fields.size() < 3)
            continue;
        bool ok = false;
        const int added = fields[0].toInt(&ok);
        const int addedLines = ok ? added : 0;
        const int deleted = fields[1].toInt(&ok);
        const int deletedLines = ok ? deleted : 0;
        // The path is cut from the record after the two counts and their tabs rather than taken
        // from fields[2], so a tab inside a path survives; a binary file's "-" counts fail toInt
        // and become 0.
        const QByteArray path = record.mid(fields[0].size() + fields[1].size() + 2);
        entries.append({QString::fromUtf8(path), addedLines + deletedLines});
    }
    return entries;
}

ScopeReport buildScopeReport(const ScopeFacts& f)
{
    ScopeReport report;
    QStringList lines;
    qint64 total = 0;
    for (const ChangedEntry& e : f.entries)
        total += e.lines;
    const qsizetype files = f.entries.size();
    lines << QString::number(files) + QStringLiteral(" 个文件，") + QString::number(total) + QStringLiteral(" 行，相对 ")
                 + f.baseHead.left(12);
    if (f.currentHead != f.baseHead) {
        lines << QStringLiteral("HEAD 已经前进。退回不会重置提交历史。");
        report.moved = true;
    }

    QStringList outside, deps, fresh;
    // One path can land in several lists; addPath keeps only its first appearance, so report.paths
    // follows the order outside, dependencies, new top-level.
    for (const ChangedEntry& e : f.entries) {
        if (f.prefixes && !inScope(e.path, *f.prefixes))
            outside << e.path;
        if (isDependencyFile(e.path))
            deps << e.path;
        if (!f.topDirs.contains(firstComponent(e.path)))
            fresh << e.path;
    }
    QSet<QString> seen;
    auto addPath = [&](const QString& p) {
        if (!seen.contains(p)) {
            seen.insert(p);
            report.paths << p;
        }
    };
    auto section = [&](const QString& heading, const QStringList& list) {
        if (list.isEmpty())
            return;
        lines << heading;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i < sectionShown)
                lines << QStringLiteral("  ") + list[i];
            addPath(list[i]);
        }
    };
    section(QStringLiteral("范围外（") + f.dotName + QStringLiteral("/scope.txt）："), outside);
    section(QStringLiteral("新的依赖或锁文件："), deps);
    section(QStringLiteral("新的顶层文件或目录："), fresh);
    // Example: 9 files with 10 lines each make 90 lines but exceed 8 files, so all 9 paths become
    // revertable, after those already listed.
    if (total > bigLines || files > bigFiles) {
        lines << QStringLiteral("改动偏大：") + QString::number(files) + QStringLiteral(" 个文件，") + QString::number(total)
                     + QStringLiteral(" 行。");
        for (const ChangedEntry& e : f.entries)
            addPath(e.path);
    }
    if (report.paths.isEmpty())
        lines << QStringLiteral("没有超出范围的改动。");
    report.text = lines.join(u'\n');
    return report;
}
