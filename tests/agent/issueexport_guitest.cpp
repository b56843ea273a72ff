#include "AgentTestEnv.h"
#include "../fakes/ReleaseServer.h"
#include "agent/GithubIssue.h"
#include "agent/IssueExport.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThreadPool>

namespace {

struct Alert {
    QString message;
    QString informative;
};

// The export with its clipboard and alerts recorded, a note file of two pins, and a loopback GitHub API.
class IssueExportTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        env.unset("GITHUB_TOKEN");
        env.unset("GH_TOKEN");
        notes = root.filePath(QStringLiteral("notes"));
        QDir().mkpath(notes);
        exporter.notesDir = [this] { return notes; };
        exporter.setClipboard = [this](const QString& t) { clipboard = t; };
        exporter.alert = [this](const QString& m, const QString& i) { alerts.append({m, i}); };
        exporter.apiBase = server.url(QString()).toString();
        writeTestFile(notes + QStringLiteral("/old.json"), R"({"pins":[{"note":"old"}]})");
        writeTestFile(notes + QStringLiteral("/new.json"), R"({"pins":[{"note":"Fix padding","status":"confirmed"}]})");
        QFile old(notes + QStringLiteral("/old.json"));
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    void waitForAlert()
    {
        QElapsedTimer t;
        t.start();
        while (alerts.isEmpty() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    ReleaseServer server;
    QString notes;
    IssueExport exporter;
    QString clipboard;
    QList<Alert> alerts;
};

const QString notSent = QStringLiteral("已复制，未发送");
const QString checklist = QStringLiteral("# Quillfen checklist\n\n- [x] bug: Fix padding\n");

} // namespace

TEST_F(IssueExportTest, NoNoteLeavesTheClipboardAlone)
{
    QDir(notes).removeRecursively();
    writeTestFile(root.filePath(QStringLiteral("notes/repro.json")), R"({"pins":[]})");
    exporter.exportIssue();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_FALSE(alerts[0].message.isEmpty());
    EXPECT_TRUE(clipboard.isNull());
}

TEST_F(IssueExportTest, WithoutTokenOrRepositoryNothingIsSent)
{
    struct Case {
        const char* name;
        std::optional<QString> githubToken, ghToken, repo;
    } cases[] = {
        {"no token", std::nullopt, std::nullopt, QStringLiteral("o/r")},
        {"empty GITHUB_TOKEN wins", QString(), QStringLiteral("t"), QStringLiteral("o/r")},
        {"no repository", QStringLiteral("t"), std::nullopt, std::nullopt},
        {"repository without slash", QStringLiteral("t"), std::nullopt, QStringLiteral("owner")},
        {"repository with a path", std::nullopt, QStringLiteral("t"), QStringLiteral("o/r/../../user")},
    };
    for (const Case& c : cases) {
        ScopedEnv local;
        for (auto [name, value] : {std::pair{"GITHUB_TOKEN", c.githubToken}, std::pair{"GH_TOKEN", c.ghToken},
                                   std::pair{"QUILLFEN_GITHUB_REPO", c.repo}}) {
            if (value)
                local.set(name, *value);
            else
                local.unset(name);
        }
        alerts.clear();
        exporter.exportIssue();
        ASSERT_EQ(alerts.size(), 1) << c.name;
        EXPECT_EQ(alerts[0].message, notSent) << c.name;
        EXPECT_TRUE(alerts[0].informative.contains(QStringLiteral("QUILLFEN_GITHUB_REPO"))) << c.name;
        EXPECT_EQ(clipboard, checklist) << c.name;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(IssueExportTest, CreatedIssueAddressIsShown)
{
    env.set("GH_TOKEN", QStringLiteral("secret-token"));
    env.set("QUILLFEN_GITHUB_REPO", QStringLiteral("owner/app.js"));
    server.answer(201, R"({"html_url":"https://example.invalid/owner/app.js/issues/7"})");
    exporter.exportIssue();
    EXPECT_EQ(clipboard, checklist);
    waitForAlert();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("已创建 Issue"));
    EXPECT_EQ(alerts[0].informative, QStringLiteral("https://example.invalid/owner/app.js/issues/7"));
    ASSERT_EQ(server.requests().size(), 1);
    const ReleaseServer::Request& r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/repos/owner/app.js/issues");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer secret-token");
    EXPECT_EQ(r.headers.value("accept"), "application/vnd.github+json");
    EXPECT_EQ(r.headers.value("user-agent"), "quillfen");
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.value(QStringLiteral("title")).toString(), QStringLiteral("Quillfen pins"));
    EXPECT_EQ(body.value(QStringLiteral("body")).toString(), checklist);
    EXPECT_EQ(body.size(), 2);
}

TEST_F(IssueExportTest, RefusedOrBrokenAnswersSayNotSent)
{
    env.set("GITHUB_TOKEN", QStringLiteral("t"));
    env.set("QUILLFEN_GITHUB_REPO", QStringLiteral("o/r"));
    struct Case {
        int status;
        QByteArray body;
    } cases[] = {
        {401, R"({"message":"Bad credentials"})"},
        {404, R"({"message":"Not Found"})"},
        {201, R"({"html_url":5})"},
        {200, "not json"},
        {302, R"({"html_url":"https://elsewhere.invalid/x"})"},
    };
    for (const Case& c : cases) {
        server.answer(c.status, c.body);
        alerts.clear();
        exporter.exportIssue();
        waitForAlert();
        ASSERT_EQ(alerts.size(), 1) << c.status;
        EXPECT_EQ(alerts[0].message, notSent) << c.status;
        EXPECT_EQ(alerts[0].informative, QStringLiteral("GitHub 没有收下这份清单。剪贴板里仍是正文。"));
    }
}

TEST(GithubIssue, TimeOutAndClosedPortGiveNothing)
{
    ReleaseServer silent;
    silent.neverAnswer();
    EXPECT_EQ(postGithubIssue(QStringLiteral("o/r"), QStringLiteral("t"), QStringLiteral("b"),
                              silent.url(QString()).toString(), 300),
              QString());
    EXPECT_EQ(postGithubIssue(QStringLiteral("o/r"), QStringLiteral("t"), QStringLiteral("b"),
                              QStringLiteral("http://127.0.0.1:%1").arg(ReleaseServer::closedPort())),
              QString());
}

TEST(GithubIssue, RepositoryShape)
{
    struct Case {
        const char* repo;
        bool ok;
    } cases[] = {
        {"owner/name", true}, {"my-org/app.js", true}, {"a_b/c_d", true}, {"owner", false},
        {"o/r/x", false},     {"../r", false},         {"o/..", false},   {"o/r?x=1", false},
        {"o/r#x", false},     {" o/r", false},         {"", false},       {"o/r%2F", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isGithubRepository(QString::fromUtf8(c.repo)), c.ok) << c.repo;
}
