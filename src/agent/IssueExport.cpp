/*
 * Builds the export from the open session's note, or else from the newest note file in the notes
 * folder, and turns it into checklist text. The text goes on the clipboard first, so it is kept
 * whatever happens next. Only when a token and a valid repository are present is the issue posted,
 * on a global thread-pool thread. The result comes back as a queued call on the application
 * object, and a QPointer drops it if the exporter is gone by then.
 */
#include "agent/IssueExport.h"
#include "agent/Checklist.h"
#include "agent/LatestNote.h"
#include "core/Env.h"
#include "core/JsonFile.h"
#include "core/Localization.h"
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

QString IssueExport::githubToken()
{
    if (qEnvironmentVariableIsSet("GITHUB_TOKEN"))
        return qEnvironmentVariable("GITHUB_TOKEN");
    return qEnvironmentVariable("GH_TOKEN");
}

void IssueExport::exportIssue()
{
    std::optional<QJsonObject> note = openNote();
    if (!note)
        if (const auto file = latestNoteFile(notesDir()))
            note = readJsonObjectFile(*file);
    if (!note) {
        alert(quillfenText(QStringLiteral("dlg.export.empty")), QString());
        return;
    }
    const QString body = checklistText(*note);
    setClipboard(body);

    const QString token = githubToken();
    const QString repo = quillfenEnv(QStringLiteral("GITHUB_REPO")).value_or(QString());
    // The clipboard already holds the body here, so a missing token or a malformed repository only
    // changes which alert is shown.
    if (token.isEmpty() || !isGithubRepository(repo)) {
        alert(QStringLiteral("已复制，未发送"),
              QStringLiteral("清单已在剪贴板。设置 GITHUB_TOKEN（或 GH_TOKEN）和 QUILLFEN_GITHUB_REPO 后才会创建 Issue。"));
        return;
    }
    // The task gets its own copies of repo, token, body and API base, so the worker never reads
    // this object; only the guarded pointer crosses threads.
    QPointer<IssueExport> self(this);
    const QString base = apiBase;
    QThreadPool::globalInstance()->start([self, repo, token, body, base] {
        const QString address = postGithubIssue(repo, token, body, base);
        // Queued on the application object so the alert runs on its thread; an empty address means
        // the post failed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, address] {
                if (!self)
                    return;
                if (!address.isEmpty())
                    self->alert(QStringLiteral("已创建 Issue"), address);
                else
                    self->alert(QStringLiteral("已复制，未发送"), QStringLiteral("GitHub 没有收下这份清单。剪贴板里仍是正文。"));
            },
            Qt::QueuedConnection);
    });
}
