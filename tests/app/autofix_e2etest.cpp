// The built program through a whole autofix round, used as a user would on the private desktop: a session with
// two pins on a window bound to a git project, automatic mode on, the real companion helper with a stand-in
// engine that fixes one file, the tray following the run, the review showing the diff, and both pins confirmed
// into the session note and to the team server.
#include "NotificationHistory.h"
#include "ProgramProcess.h"
#include "ProgramWindows.h"
#include "agent/AgentTestEnv.h"   // readable texts in failure messages
#include "app/StatusIcons.h"
#include "core/JsonFile.h"
#include "fakes/TeamServer.h"
#include "platform/DesktopTestSupport.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
using desktoptest::waitUntil;
using desktoptest::xdotool;
using programtest::ShownWindow;
using programtest::trayIcon;
using programtest::windowNamed;

const QString kFormTitle = QStringLiteral("New order — Đơn hàng mới — 新订单");
const QStringList kStates = {QStringLiteral("idle"), QStringLiteral("running"), QStringLiteral("done"),
                             QStringLiteral("failed")};

// A round takes the helper, git and the engine on a loaded machine.
constexpr int kRoundMs = 60'000;

QImage screenPart(const QRect& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Which state's picture the tray shows: the drawn picture whose ink lies nearest to the dark ink on the icon.
// Empty when the icon shows no ink at all.
QString trayState(const QRect& icon)
{
    const QImage shot = screenPart(icon).convertToFormat(QImage::Format_RGB32);
    int background = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            background = std::max(background, qGray(shot.pixel(x, y)));
    if (background < 40)
        return {};
    QString best;
    double bestDistance = std::numeric_limits<double>::max();
    double ink = 0;
    for (const QString& state : kStates) {
        const QImage glyph = statusGlyph(state, std::min(shot.width(), shot.height()), Qt::black);
        double distance = 0;
        ink = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                const double cover = std::clamp((background - qGray(shot.pixel(x, y))) / double(background), 0.0, 1.0);
                ink += cover;
                distance += std::abs(cover - qAlpha(glyph.pixel(x, y)) / 255.0);
            }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = state;
        }
    }
    return ink < 5 ? QString() : best;
}

// Pixels near a colour: how much of the diff is drawn in it.
int pixelsNear(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 60)
                ++n;
        }
    return n;
}

QString statusOf(const QString& statusFile)
{
    return readJsonObjectFile(statusFile).value_or(QJsonObject()).value("status").toString();
}

QString pinStatus(const QString& noteFile, int index)
{
    return readJsonObjectFile(noteFile).value_or(QJsonObject()).value("pins").toArray().at(index).toObject().value("status").toString();
}

void writeJson(const QString& path, const QJsonObject& object)
{
    writeTestFile(path, QJsonDocument(object).toJson());
}

class AutofixProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLFEN_SKIP_WITHOUT_DESKTOP();
        ASSERT_TRUE(QFileInfo(programtest::builtProgram()).isExecutable());
        root = programtest::freshRoot("autofix-e2e");
        home = root + "/home";
        project = root + "/project";

        // The project the form's window is bound to: a git repository with the file the engine fixes.
        writeTestFile(project + "/src/app.py", "size = 10\n");
        for (const QStringList& args : {QStringList{"init", "-q"}, QStringList{"add", "."},
                                        QStringList{"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "start"}}) {
            QProcess git;
            git.setWorkingDirectory(project);
            git.start("git", args);
            ASSERT_TRUE(git.waitForFinished(30000) && git.exitCode() == 0) << args.join(' ').toStdString();
        }
        writeJson(home + "/.quillfen/projects.json", QJsonObject{{"bindings", QJsonObject{{kFormTitle, project}}}});
        writeJson(home + "/.quillfen/config.json", QJsonObject{{"auto", true}, {"engine", "claude"}});
        // The engine takes a few seconds, so that the running state can be seen.
        writeJson(root + "/plan.json", QJsonObject{{"sleep", 4},
                                                {"write", QJsonObject{{"src/app.py", "size = 14\n"}}},
                                                {"summary_en", "Made the Save button bigger."},
                                                {"summary_zh", "保存按钮改大了"}});

        form.start(QStringLiteral(QUILLFEN_BINARY_DIR "/tests/quillfen_demo_form"), {"--rect", "560,200,800,640"});
        ASSERT_TRUE(form.waitForStarted(10000));
        ASSERT_TRUE(form.waitForReadyRead(20000));
        ASSERT_TRUE(form.readAllStandardOutput().startsWith("ready ")) << "the demo form did not start";

        QProcessEnvironment env = programtest::programEnvironment(root);
        env.insert("PATH", QStringLiteral(QUILLFEN_TEST_FAKES_DIR "/engines:") + env.value("PATH"));
        env.insert("FAKE_ENGINE_PLAN", root + "/plan.json");
        env.insert("FAKE_ENGINE_LOG", root + "/engine-log.jsonl");
        // Team sharing through a server: each confirm is posted to it.
        env.insert("QUILLFEN_MODE", "server");
        env.insert("QUILLFEN_TEAM_URLS", server.base());
        env.insert("QUILLFEN_TEAM_TOKEN", "e2e-token");
        env.insert("QUILLFEN_PROJECT_NAME", "shop");
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override
    {
        programtest::stopProgram(proc);
        programtest::stopProgram(form);
    }

    QString root, home, project;
    TeamServer server;
    QProcess form, proc;
};

} // namespace

TEST_F(AutofixProgramTest, ASessionIsFixedReviewedAndConfirmedIntoItsNote)
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        notificationtest::shownByUs();   // earlier tests' notifications move out of sight
    proc.start(programtest::builtProgram(), {});
    ASSERT_TRUE(proc.waitForStarted(10000));
    const qint64 pid = proc.processId();
    std::optional<QRect> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIcon(pid)).has_value(); }, 20000)) << "no tray icon";
    EXPECT_TRUE(waitUntil([&] { return trayState(*icon) == "idle"; }));

    // A session with two pins on the form, each with a note, finished with the hot key.
    ASSERT_TRUE(xdotool({"key", "alt+super+a"}));
    ASSERT_TRUE(waitUntil([&] {
        for (const ShownWindow& w : programtest::windowsOf(pid))
            if (w.rect.width() >= 1000)
                return true;
        return false;
    })) << "the overlay did not open";
    QThread::msleep(500);   // it takes the keyboard
    ASSERT_TRUE(xdotool({"mousemove", "800", "400", "click", "1"}));
    QThread::msleep(600);
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "Save button too small"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(xdotool({"mousemove", "1000", "600", "click", "1"}));
    QThread::msleep(600);
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "Title typo"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    QThread::msleep(300);
    ASSERT_TRUE(xdotool({"key", "alt+super+a"}));

    QString noteFile;
    ASSERT_TRUE(waitUntil([&] {
        const QStringList notes = QDir(home + "/out/notes").entryList({"tavu-*.json"}, QDir::Files);
        noteFile = notes.isEmpty() ? QString() : home + "/out/notes/" + notes.first();
        return !noteFile.isEmpty();
    }, 20000)) << "no session note was written";
    const QJsonObject note = readJsonObjectFile(noteFile).value_or(QJsonObject());
    ASSERT_EQ(note.value("pins").toArray().size(), 2);
    ASSERT_EQ(note.value("window").toObject().value("title").toString(), kFormTitle);
    const QString session = QFileInfo(noteFile).completeBaseName();
    const QString runDir = home + "/.quillfen/runs/" + session;

    // The round runs: the status file says so and the tray shows the circling arrows.
    ASSERT_TRUE(waitUntil([&] { return statusOf(runDir + "/status.json") == "running"; }, kRoundMs));
    EXPECT_TRUE(waitUntil([&] { return trayState(*icon) == "running"; }, 5000)) << trayState(*icon).toStdString();

    // It ends: done, the check mark on the tray, and the review window on the first pin.
    ASSERT_TRUE(waitUntil([&] { return statusOf(runDir + "/status.json") == "done"; }, kRoundMs));
    EXPECT_TRUE(waitUntil([&] { return trayState(*icon) == "done"; }, 5000)) << trayState(*icon).toStdString();
    std::optional<ShownWindow> review;
    ASSERT_TRUE(waitUntil([&] { return (review = windowNamed(pid, QStringLiteral("自动修复 第 1 轮"))).has_value(); }, 10000))
        << "the review window did not open";
    EXPECT_EQ(review->rect.size(), QSize(980, 780));
    EXPECT_EQ(readTestFile(project + "/src/app.py"), "size = 14\n");

    // The diff the round recorded, and on the window its removed line in red and its added line in green.
    const QJsonArray summaryPins = readJsonObjectFile(runDir + "/round-1/summary.json").value_or(QJsonObject()).value("pins").toArray();
    ASSERT_EQ(summaryPins.size(), 2);
    const QString diff = summaryPins.at(0).toObject().value("diff").toString();
    EXPECT_TRUE(diff.contains("-size = 10") && diff.contains("+size = 14")) << diff.toStdString();
    const QRect diffArea(review->rect.topLeft() + QPoint(20, 442), QSize(940, 230));
    EXPECT_TRUE(waitUntil([&] {
        const QImage shot = screenPart(diffArea);
        return pixelsNear(shot, QColor(0xd7, 0x3a, 0x49)) > 20 && pixelsNear(shot, QColor(0x28, 0xa7, 0x45)) > 20;
    }, 5000)) << "no coloured diff on the review window";
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(runDir + "/round-1/after.png"); }, 5000));

    // Confirm, pin by pin, with the window's first button.
    const auto confirm = [&] {
        return xdotool({"mousemove", "--window", review->id, "85", "748", "click", "1"});
    };
    ASSERT_TRUE(confirm());
    ASSERT_TRUE(waitUntil([&] { return pinStatus(noteFile, 0) == "confirmed"; })) << "the first confirm was not written";
    EXPECT_EQ(pinStatus(noteFile, 1), QStringLiteral("ai-fixed"));   // as the helper marked it
    QThread::msleep(300);
    ASSERT_TRUE(confirm());
    ASSERT_TRUE(waitUntil([&] { return pinStatus(noteFile, 1) == "confirmed"; })) << "the second confirm was not written";

    // The review is over: its window gone, the tray idle again, the note otherwise as the session wrote it.
    EXPECT_TRUE(waitUntil([&] { return !windowNamed(pid, QStringLiteral("自动修复 第 1 轮")); }));
    EXPECT_TRUE(waitUntil([&] { return trayState(*icon) == "idle"; }, 5000)) << trayState(*icon).toStdString();
    const QJsonArray pins = readJsonObjectFile(noteFile).value_or(QJsonObject()).value("pins").toArray();
    ASSERT_EQ(pins.size(), 2);
    EXPECT_EQ(pins.at(0).toObject().value("note").toString(), QStringLiteral("Save button too small"));
    EXPECT_EQ(pins.at(1).toObject().value("note").toString(), QStringLiteral("Title typo"));

    // The team server heard of both confirms.
    const auto statusPosts = [&] {
        QList<FakeHttpRequest> posts;
        for (const FakeHttpRequest& r : server.requests())
            if (r.target.endsWith("/status"))
                posts << r;
        // each post goes out on a thread of its own
        std::sort(posts.begin(), posts.end(), [](const FakeHttpRequest& a, const FakeHttpRequest& b) { return a.target < b.target; });
        return posts;
    };
    ASSERT_TRUE(waitUntil([&] { return statusPosts().size() == 2; })) << statusPosts().size();
    for (int pin : {1, 2}) {
        const FakeHttpRequest post = statusPosts().at(pin - 1);
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.target, "/api/pins/by-note/" + session.toUtf8() + "/" + QByteArray::number(pin) + "/status");
        EXPECT_EQ(post.headers.value("authorization"), "Bearer e2e-token");
        EXPECT_EQ(QJsonDocument::fromJson(post.body).object(), QJsonObject({{"status", "confirmed"}, {"project", "shop"}}));
    }

    // The engine ran once, in the bound project.
    const QList<QByteArray> runs = readTestFile(root + "/engine-log.jsonl").trimmed().split('\n');
    ASSERT_EQ(runs.size(), 1);
    const QString cwd = QJsonDocument::fromJson(runs.first()).object().value("cwd").toString();
    EXPECT_EQ(QFileInfo(cwd).canonicalFilePath(), QFileInfo(project).canonicalFilePath()) << cwd.toStdString();

    // What the user was told along the way.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QList<QPair<QString, QString>> shown = notificationtest::shownByUs();
        EXPECT_TRUE(shown.contains(qMakePair(QStringLiteral("自动修复完成"), QStringLiteral("Made the Save button bigger."))));
        EXPECT_TRUE(shown.contains(qMakePair(QStringLiteral("全部确认"), QStringLiteral("这一批钉子都已确认。"))));
    }
}
