/*
 * Records and reads the project's state at hand-off time as a JSON file. recordHandoffBaseline
 * gathers the HEAD commit, the sorted top-level entries, a stash commit of uncommitted changes and
 * the untracked files, then writes them in one go; readHandoffBaseline accepts only a file whose
 * head is hexadecimal text.
 */
#include "agent/HandoffBaseline.h"
#include "agent/GitRunner.h"
#include "agent/ScopeReport.h"
#include "core/Home.h"
#include "core/JsonFile.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>

namespace {
// Empty text is not hex, so an empty or missing head fails.
bool isHex(const QString& s)
{
    if (s.isEmpty())
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}
} // namespace

QString handoffBaselineFile(const QString& project)
{
    return quillfenProjectFile(project, QStringLiteral("last-handoff.json"));
}

void recordHandoffBaseline(const QString& project)
{
    // rev-parse fails outside a work tree and in a repository without commits; either case ends
    // the recording here.
    const QString head = gitOutput({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, project).value_or(QString()).trimmed();
    if (head.isEmpty())
        return;
    // Hidden and system entries count; .git is dropped and the list sorted, so the stored order
    // does not depend on the folder's listing order.
    QStringList names = QDir(project).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".git"));
    std::sort(names.begin(), names.end());
    // The stash commit is never stored under a ref or pushed; a fixed identity lets it be made where the user
    // has none configured.
    const QString worktree = gitOutput({QStringLiteral("-c"), QStringLiteral("user.name=quillfen"), QStringLiteral("-c"),
                                        QStringLiteral("user.email=quillfen@localhost"), QStringLiteral("stash"),
                                        QStringLiteral("create")},
                                       project)
                                 .value_or(QString())
                                 .trimmed();
    // NUL-separated raw bytes keep names with line feeds whole, and one name with odd bytes does
    // not fail the whole listing as strict decoding would; a failed ls-files gives an empty list.
    const QStringList untracked = splitNul(
        gitBytes({QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"), QStringLiteral("--exclude-standard")},
                 project)
            .value_or(QByteArray()));

    QJsonObject baseline;
    baseline[QStringLiteral("head")] = head;
    baseline[QStringLiteral("project")] = project;
    baseline[QStringLiteral("top_dirs")] = QJsonArray::fromStringList(names);
    // ISO 8601 time in UTC, with milliseconds.
    baseline[QStringLiteral("at")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    baseline[QStringLiteral("worktree")] = worktree;
    baseline[QStringLiteral("untracked")] = QJsonArray::fromStringList(untracked);
    const QString file = handoffBaselineFile(project);
    // The dot-directory is created first, since the project may not have one yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    writeJsonFileAtomic(file, baseline);
}

std::optional<QJsonObject> readHandoffBaseline(const QString& project)
{
    const auto obj = readJsonObjectFile(handoffBaselineFile(project));
    // A broken file, or one whose head is not hex, is treated as no baseline.
    if (!obj || !isHex(obj->value(QStringLiteral("head")).toString()))
        return std::nullopt;
    return obj;
}
