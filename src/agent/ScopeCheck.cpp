/*
 * Checks what changed in the project since the recorded hand-off and can undo it. scopeCheck
 * gathers the baseline, the scope file, HEAD, a numstat diff against the hand-off work tree and
 * the untracked files, and hands them to buildScopeReport; checkScope shows that report, asks
 * before trashing new files, then calls rejectScope, which restores tracked paths through git and
 * trashes untracked ones.
 */
#include "agent/ScopeCheck.h"
#include "agent/GitRunner.h"
#include "agent/HandoffBaseline.h"
#include "agent/Utf8File.h"
#include "core/Home.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

// Makes git take each pathspec as a literal path, so a name with * or ? matches only itself.
const QString literal = QStringLiteral("--literal-pathspecs");

QString trimmedHead(const QString& project)
{
    return gitOutput({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, project).value_or(QString()).trimmed();
}

QStringList stringList(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& item : v.toArray())
        if (item.isString())
            out << item.toString();
    return out;
}

// Accepts only relative paths with no .. component: "a/../b" and "/etc" are refused, while "a/..b"
// passes because only whole components are compared.
bool safePath(const QString& p)
{
    if (p.isEmpty() || p.startsWith(u'/'))
        return false;
    return !p.split(u'/', Qt::SkipEmptyParts).contains(QStringLiteral(".."));
}

QStringList safePaths(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        if (safePath(p))
            out << p;
    return out;
}

// The tracked ones among paths; none when git could not tell.
std::optional<QSet<QString>> trackedPaths(const QStringList& paths, const QString& project)
{
    const auto out = gitBytes(QStringList{literal, QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--")} + paths,
                              project);
    if (!out)
        return std::nullopt;
    const QStringList listed = splitNul(*out);
    return QSet<QString>(listed.begin(), listed.end());
}

bool commitExists(const QString& rev, const QString& project)
{
    // The ^{commit} suffix makes git peel the rev and require a commit; the result is whether
    // gitBytes yielded any value.
    return gitBytes({QStringLiteral("cat-file"), QStringLiteral("-e"), rev + QStringLiteral("^{commit}")}, project).has_value();
}

} // namespace

std::optional<QStringList> ScopeCheck::scopePrefixes(const QString& project)
{
    // No scope file, or one that is not valid UTF-8, gives none and so no out-of-scope section; an
    // empty or all-comment file gives an empty list, making every changed path out of scope.
    const auto text = readUtf8File(quillfenProjectFile(project, QStringLiteral("scope.txt")));
    if (!text)
        return std::nullopt;
    return parseScopePrefixes(*text);
}

ScopeReport ScopeCheck::scopeCheck() const
{
    ScopeReport report;
    const std::optional<QString> project = projectDir ? projectDir() : std::nullopt;
    if (!project) {
        report.text = QStringLiteral("没有项目目录。设置 QUILLFEN_PROJECT，或把路径写进 ") + quillfenHome()
                      + QStringLiteral("/project.txt。");
        return report;
    }
    const auto baseline = readHandoffBaseline(*project);
    if (!baseline) {
        report.text = QStringLiteral("还没有交接记录。完成一次批注后再检查。");
        return report;
    }
    ScopeFacts facts;
    facts.baseHead = baseline->value(QStringLiteral("head")).toString();
    facts.currentHead = trimmedHead(*project);
    facts.dotName = quillfenProjectName(*project);
    facts.prefixes = scopePrefixes(*project);
    facts.topDirs = stringList(baseline->value(QStringLiteral("top_dirs")));

    // A commit that is gone (history rewritten, another clone) can not be compared with: say so rather than
    // report that nothing changed.
    if (!commitExists(facts.baseHead, *project)) {
        report.text = QStringLiteral("交接时的提交 ") + facts.baseHead.left(12)
                      + QStringLiteral(" 在仓库里找不到了，无法比较改动。");
        report.moved = facts.currentHead != facts.baseHead;
        return report;
    }
    // Compare with the work tree as the user left it at the hand-off, not with the bare commit.
    QString base = baseline->value(QStringLiteral("worktree")).toString();
    // A missing or vanished work-tree commit falls back to the recorded head, so the diff then
    // also shows changes the user had made before the hand-off.
    if (base.isEmpty() || !commitExists(base, *project))
        base = facts.baseHead;

    // The hand-off record itself, under either dot folder name, is left out of the report and
    // therefore never reverted.
    const QSet<QString> skip = {facts.dotName + QStringLiteral("/last-handoff.json"),
                                QStringLiteral(".quillfen/last-handoff.json"), QStringLiteral(".brevok/last-handoff.json")};
    QSet<QString> seen;
    // With a single commit, git diff compares it with the work tree; a failed command gives no
    // entries rather than an error.
    const auto diff = gitBytes({QStringLiteral("diff"), QStringLiteral("--numstat"), QStringLiteral("--no-renames"),
                                QStringLiteral("-z"), base},
                               *project);
    for (const ChangedEntry& e : parseNumstatZ(diff.value_or(QByteArray()))) {
        if (skip.contains(e.path) || seen.contains(e.path))
            continue;
        seen.insert(e.path);
        facts.entries << e;
    }
    const QStringList before = stringList(baseline->value(QStringLiteral("untracked")));
    const QSet<QString> userFiles(before.begin(), before.end());
    // Untracked files not excluded by the standard ignore rules; they are reported with 0 lines,
    // so they raise the file count but not the line total.
    const auto others = gitBytes({QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"),
                                  QStringLiteral("--exclude-standard")},
                                 *project);
    for (const QString& path : splitNul(others.value_or(QByteArray()))) {
        // Files that were already there at the hand-off are the user's.
        if (skip.contains(path) || seen.contains(path) || userFiles.contains(path))
            continue;
        seen.insert(path);
        facts.entries.append({path, 0});
    }
    return buildScopeReport(facts);
}

QStringList ScopeCheck::filesToTrash(const QStringList& paths, const QString& project)
{
    // Only paths that pass safePath are considered; if git can not list tracked files, nothing is
    // listed for the trash at all.
    const QStringList safe = safePaths(paths);
    if (safe.isEmpty())
        return {};
    const auto tracked = trackedPaths(safe, project);
    if (!tracked)
        return {};
    QStringList out;
    for (const QString& p : safe) {
        const QFileInfo info(QDir(project).filePath(p));
        // Untracked and either a link, even a dangling one, or an existing non-folder; an
        // untracked folder is never listed.
        if (!tracked->contains(p) && (info.isSymLink() || (info.exists() && !info.isDir())))
            out << p;
    }
    return out;
}

void ScopeCheck::rejectScope(const QStringList& paths, const QString& project)
{
    const QString head = trimmedHead(project);
    if (head.isEmpty())
        return;
    const QStringList safe = safePaths(paths);
    if (safe.isEmpty())
        return;
    const auto tracked = trackedPaths(safe, project);
    // If git can not tell which paths are tracked, the revert stops before changing anything,
    // trash included.
    if (!tracked)
        return;
    QStringList restore;
    for (const QString& p : safe)
        if (tracked->contains(p))
            restore << p;
    if (!restore.isEmpty()) {
        // Back to the hand-off state: the work tree as the user left it, and the index of that moment.
        const auto baseline = readHandoffBaseline(project);
        const QString worktree = baseline ? baseline->value(QStringLiteral("worktree")).toString() : QString();
        // The work tree comes back from the recorded commit and the index from its second parent;
        // an empty or unknown commit falls back to the current HEAD for both.
        if (!worktree.isEmpty() && commitExists(worktree, project)) {
            gitBytes(QStringList{literal, QStringLiteral("restore"), QStringLiteral("--source"), worktree,
                                 QStringLiteral("--worktree"), QStringLiteral("--")} + restore,
                     project);
            gitBytes(QStringList{literal, QStringLiteral("restore"), QStringLiteral("--source"), worktree + QStringLiteral("^2"),
                                 QStringLiteral("--staged"), QStringLiteral("--")} + restore,
                     project);
        } else {
            gitBytes(QStringList{literal, QStringLiteral("restore"), QStringLiteral("--source"), head,
                                 QStringLiteral("--worktree"), QStringLiteral("--staged"), QStringLiteral("--")} + restore,
                     project);
        }
    }
    // Qt looks for the home trash only inside an existing data folder; without one it makes "files" and "info"
    // in the working directory instead.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    for (const QString& p : safe) {
        if (tracked->contains(p))
            continue;
        const QFileInfo info(QDir(project).filePath(p));
        // Folders stay; files go to the trash, where the user can still get them back.
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            QFile::moveToTrash(info.filePath());
    }
}

void ScopeCheck::checkScope() const
{
    const ScopeReport report = scopeCheck();
    QStringList buttons{QStringLiteral("知道了")};
    // A revert is offered only when there is something to revert and HEAD has not moved, as
    // restoring paths leaves commits made since the hand-off in place.
    const bool offerRevert = !report.paths.isEmpty() && !report.moved;
    if (offerRevert)
        buttons << QStringLiteral("退回这些改动");
    // Only the second button, index 1, proceeds; closing the alert gives -1, and a missing ask
    // callback ends here too.
    if (!ask || ask(QStringLiteral("改动范围"), report.text, buttons) != 1 || !offerRevert)
        return;
    const std::optional<QString> project = projectDir ? projectDir() : std::nullopt;
    if (!project)
        return;
    // New files are previewed first: at most 30 names plus a count line, so 45 files show 30 names
    // and a line giving 45; any answer but the first button cancels the whole revert.
    const QStringList trash = filesToTrash(report.paths, *project);
    if (!trash.isEmpty()) {
        QStringList shown = trash.mid(0, 30);
        if (trash.size() > shown.size())
            shown << QStringLiteral("……共 %1 个").arg(trash.size());
        if (ask(QStringLiteral("这些新文件会移到回收站"), shown.join(u'\n'),
                {QStringLiteral("退回"), QStringLiteral("取消")})
            != 0)
            return;
    }
    rejectScope(report.paths, *project);
}
