/*
 * Turns one read of the tool's status file into a poll decision: pollOutcome weighs the status and
 * its round against the round last launched and whether the process has ended, and answers ignore,
 * running, failed or done. Nothing is kept between polls; the caller passes every input each time.
 */
#include "agent/RunPoll.h"
#include "agent/RunFolder.h"
#include "core/JsonCoerce.h"
#include "core/JsonFile.h"

std::optional<QJsonObject> readRunStatus(const QString& path)
{
    std::optional<QJsonObject> obj = readJsonObjectFile(path);
    // An empty object counts as no status, so a file holding only {} is ignored like a missing
    // one.
    if (!obj || obj->isEmpty())
        return std::nullopt;
    return obj;
}

QString runningRowText(qint64 round)
{
    if (round < 1)
        return QStringLiteral("自动修复:进行中");
    return QStringLiteral("自动修复:进行中 第") + QString::number(round) + QStringLiteral("轮");
}

namespace {
// Only a string value yields text; a number or a missing key gives an empty string, which callers
// treat like an empty string value.
QString nonEmptyText(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

QString logHint(const QString& session)
{
    return QStringLiteral("查看 ") + runFolderForDisplay(session) + QStringLiteral("/log.txt");
}

PollOutcome runningOrGone(const PollInput& in, qint64 round)
{
    PollOutcome out;
    if (in.processGone) {
        out.kind = PollOutcome::Failed;
        out.title = QStringLiteral("自动修复失败");
        out.body = QStringLiteral("exited without status. ") + logHint(in.session);
        return out;
    }
    out.kind = PollOutcome::Running;
    out.rowText = runningRowText(round);
    return out;
}
} // namespace

PollOutcome pollOutcome(const PollInput& in)
{
    const QJsonValue statusValue = in.status ? in.status->value(QStringLiteral("status")) : QJsonValue();
    const QString status = statusValue.isString() ? statusValue.toString() : QString();
    // No usable status: ignore while the tool may still be writing, but once the process is gone
    // report the launched round as failed.
    if (status.isEmpty())
        return in.processGone ? runningOrGone(in, in.launchedRound) : PollOutcome{};
    const QJsonObject& s = *in.status;
    const QJsonValue roundValue = s.value(QStringLiteral("round"));
    if (status == QStringLiteral("running"))
        return runningOrGone(in, jsonInt(roundValue));
    // A final state left over from an earlier round: the round just launched has not written yet.
    if (!roundValue.isUndefined() && jsonInt(roundValue) < in.launchedRound)
        return runningOrGone(in, in.launchedRound);

    PollOutcome out;
    if (roundValue.isDouble() && jsonInt(roundValue) >= 1)
        out.round = jsonInt(roundValue);
    if (s.value(QStringLiteral("folder")).isString())
        out.folder = s.value(QStringLiteral("folder")).toString();
    const QJsonValue summary = s.value(QStringLiteral("summary_en"));
    // A failure's body is summary_en, else error, else a pointer to the log, each taken only when
    // it is non-empty text.
    if (status == QStringLiteral("failed")) {
        out.kind = PollOutcome::Failed;
        out.title = QStringLiteral("自动修复失败");
        if (!nonEmptyText(s, QStringLiteral("summary_en")).isEmpty())
            out.body = summary.toString();
        else if (!nonEmptyText(s, QStringLiteral("error")).isEmpty())
            out.body = s.value(QStringLiteral("error")).toString();
        else
            out.body = logHint(in.session);
        return out;
    }
    out.kind = PollOutcome::Done;
    out.title = QStringLiteral("自动修复完成");
    // Any status other than running or failed counts as done; here summary_en is used whenever it
    // is a string, even an empty one.
    if (summary.isString())
        out.body = summary.toString();
    else if (s.value(QStringLiteral("summary_line")).isString())
        out.body = s.value(QStringLiteral("summary_line")).toString();
    else
        out.body = QStringLiteral("看改前改后，确认或打回。");
    return out;
}
