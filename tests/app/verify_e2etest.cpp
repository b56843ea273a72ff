// Pin verification in the built program, used as a user would on the private desktop: the newest note's fixed
// pin, whose window has moved since the session, picked from the tray menu; the verification window with the
// place before and now; the confirm written into the note and posted to a loopback team server.
#include "ProgramProcess.h"
#include "ProgramWindows.h"
#include "agent/AgentTestEnv.h"   // readable texts in failure messages
#include "core/JsonFile.h"
#include "fakes/TeamServer.h"
#include "platform/DesktopTestSupport.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

namespace {
using desktoptest::waitUntil;
using desktoptest::xdotool;
using programtest::ShownWindow;

const QString kNoteId = QStringLiteral("tavu-20261216-120000");
const QString kWindowTitle = QStringLiteral("Checkout — 结账");

QColor screenPixel(const QPoint& p)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
}

class VerifyProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLFEN_SKIP_WITHOUT_DESKTOP();
        ASSERT_TRUE(QFileInfo(programtest::builtProgram()).isExecutable());
        root = programtest::freshRoot("verify-e2e");
        out = root + "/home/out";
        noteFile = out + "/notes/" + kNoteId + ".json";

        // The session saw the window with its middle at (300, 300), under a red mark; the pin the agent marked
        // fixed sits there.
        QImage shot(1920, 1080, QImage::Format_RGB32);
        shot.fill(Qt::white);
        QPainter(&shot).fillRect(240, 240, 120, 120, Qt::red);
        QDir().mkpath(out + "/shots");
        ASSERT_TRUE(shot.save(out + "/shots/" + kNoteId + ".png"));
        const QJsonObject window{{"title", kWindowTitle}};
        const QJsonObject note{
            {"screenshot", kNoteId + ".png"},
            {"pins", QJsonArray{QJsonObject{{"id", 1}, {"status", "open"}, {"x_px", 900}, {"y_px", 900}, {"note", "other"}},
                                QJsonObject{{"id", 2}, {"status", "ai-fixed"}, {"x_px", 300}, {"y_px", 300},
                                            {"note", "pay button"}, {"window", window},
                                            {"window_nx", 0.5}, {"window_ny", 0.5}}}}};
        writeTestFile(noteFile, QJsonDocument(note).toJson());

        QProcessEnvironment env = programtest::programEnvironment(root);
        env.insert("QUILLFEN_MODE", "server");
        env.insert("QUILLFEN_TEAM_URLS", server.base());
        env.insert("QUILLFEN_TEAM_TOKEN", "e2e-token");
        env.insert("QUILLFEN_PROJECT_NAME", "shop");
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override { programtest::stopProgram(proc); }

    QString root, out, noteFile;
    TeamServer server;
    QProcess proc;
};
} // namespace

TEST_F(VerifyProgramTest, TheTrayRowVerifiesTheFixedPinWhereItsWindowIsNow)
{
    // The window has moved: its middle is at (1200, 650) now, and it is green.
    const QColor green(QStringLiteral("green"));
    desktoptest::TestWindow moved(kWindowTitle, 1000, 500, 400, 300, green.name());
    ASSERT_TRUE(moved.ready());

    proc.start(programtest::builtProgram(), {});
    ASSERT_TRUE(proc.waitForStarted(10000));
    const qint64 pid = proc.processId();
    std::optional<QRect> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = programtest::trayIcon(pid)).has_value(); }, 20000)) << "no tray icon";

    // The menu from the tray icon, then its sixth row ("Verify fixed pin") by keyboard.
    ASSERT_TRUE(xdotool({"mousemove", QString::number(icon->center().x()), QString::number(icon->center().y()),
                         "click", "1"}));
    ASSERT_TRUE(waitUntil([&] {
        for (const ShownWindow& w : programtest::windowsOf(pid))
            if (w.rect.height() > 200)
                return true;
        return false;
    })) << "the menu did not open";
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(xdotool({"key", "Down"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));

    std::optional<ShownWindow> verify;
    ASSERT_TRUE(waitUntil([&] { return (verify = programtest::windowNamed(pid, "复核 " + kNoteId)).has_value(); }, 20000))
        << "the verification window did not open";
    EXPECT_EQ(verify->rect.size(), QSize(980, 460));

    // Before: the red mark of the session screenshot; now: the moved window's green, not what lies at the old
    // place. (The window's place may count its frame: the marks are large enough for that.)
    const QPoint beforeCentre = verify->rect.topLeft() + QPoint(250, 226);
    const QPoint afterCentre = verify->rect.topLeft() + QPoint(730, 226);
    EXPECT_TRUE(waitUntil([&] { return near(screenPixel(beforeCentre), Qt::red); }, 5000))
        << screenPixel(beforeCentre).name().toStdString();
    EXPECT_TRUE(near(screenPixel(afterCentre), green)) << screenPixel(afterCentre).name().toStdString();
    const QString image = out + "/shots/verify-" + kNoteId + "-2.png";
    ASSERT_TRUE(QFileInfo::exists(image));
    EXPECT_TRUE(near(QImage(image).pixelColor(240, 160), green));

    // 确认修好: the note and the team server hear of it, and the window goes.
    ASSERT_TRUE(xdotool({"mousemove", "--window", verify->id, "370", "428", "click", "1"}));
    const auto pin = [&] {
        return readJsonObjectFile(noteFile).value_or(QJsonObject()).value("pins").toArray().at(1).toObject();
    };
    ASSERT_TRUE(waitUntil([&] { return pin().value("status") == "confirmed"; })) << "the confirm was not written";
    EXPECT_EQ(pin().value("verification").toString(), "verify-" + kNoteId + "-2.png");
    EXPECT_EQ(pin().value("note").toString(), QStringLiteral("pay button"));
    EXPECT_TRUE(waitUntil([&] { return !programtest::windowNamed(pid, "复核 " + kNoteId); }));

    ASSERT_TRUE(waitUntil([&] { return !server.requests().isEmpty(); })) << "nothing reached the team server";
    const FakeHttpRequest& post = server.requests().first();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/api/pins/by-note/" + kNoteId.toUtf8() + "/2/status");
    EXPECT_EQ(post.headers.value("authorization"), "Bearer e2e-token");
    EXPECT_EQ(QJsonDocument::fromJson(post.body).object(), QJsonObject({{"status", "confirmed"}, {"project", "shop"}}));
}
