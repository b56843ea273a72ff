// The built program's bridge reached from outside, as the browser extension reaches it: on the port the user
// configured, with the extension's origin. A pin placed on a browser window is resolved to a page element through
// the event stream, the live session watches it, and a position posted to /track moves it on the canvas.
#include "ExtensionStandIn.h"
#include "ProgramProcess.h"
#include "platform/DesktopTestSupport.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kExtensionId = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

} // namespace

TEST(ProgramBridge, APositionPostedToTrackMovesTheWebAnchoredPin)
{
    QUILLFEN_SKIP_WITHOUT_DESKTOP();
    const QString root = programtest::freshRoot("bridge-e2e");
    // What the user configured for the program and the extension alike: the bridge's port (the program's
    // environment) and the extension's id. The session is copied, not handed to an autofix run.
    writeTestFile(root + "/home/.quillfen/config.json",
                  QStringLiteral(R"({"auto": false, "extension_id": "%1"})").arg(kExtensionId).toUtf8());

    // A browser window: its class names its owner.
    desktoptest::TestWindow browser(QStringLiteral("Orders — Firefox"), 300, 200, 900, 600, QStringLiteral("white"), {},
                                    QStringLiteral("Firefox"));
    ASSERT_TRUE(browser.ready());
    const QRect page = programtest::windowGeometry(browser.windowId());
    ASSERT_FALSE(page.isEmpty());

    programtest::ProgramRun program(root);
    ASSERT_TRUE(program.start()) << program.log.text().toStdString();
    const quint16 port = program.port;
    EXPECT_TRUE(program.log.contains(QStringLiteral("tavu-bridge: listening 127.0.0.1:%1").arg(port)));

    programtest::ExtensionStandIn extension(port, kExtensionId);
    ASSERT_TRUE(extension.ping()) << "no bridge answered on the configured port";
    ASSERT_TRUE(extension.openEvents());

    // A session, and a pin placed on the page.
    programtest::runTool("xdotool", {"key", "alt+super+a"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return programtest::overlayShown(program.pid()); }, 10000));
    const QPoint at = page.topLeft() + QPoint(200, 150);
    programtest::runTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});

    // The bridge asks every extension which element lies under the pin, in global points.
    const auto request = extension.nextFrame(
        [](const auto& f) { return f.event.isEmpty() && f.data.contains("\"gx\""); }, 10000);
    ASSERT_TRUE(request) << program.log.text().toStdString();
    const QJsonObject asked = QJsonDocument::fromJson(request->data).object();
    EXPECT_EQ(asked["gx"].toInt(), at.x());
    EXPECT_EQ(asked["gy"].toInt(), at.y());
    const QString url = QStringLiteral("http://127.0.0.1:5173/orders");
    const auto answered = extension.post("/answer", QJsonObject{
        {"reqId", asked["id"]}, {"hit", true}, {"visibility", "visible"},
        {"winScreenX", page.x()}, {"winScreenY", page.y()}, {"outerW", page.width()}, {"outerH", page.height()},
        {"url", url}, {"title", "Orders"}, {"key", "#save"}, {"text", "Save"},
        {"clientX", 200}, {"clientY", 150}, {"pageX", 200}, {"pageY", 150}, {"scrollY", 0},
        {"viewportW", page.width()}, {"viewportH", page.height()}, {"field", QJsonValue()}, {"value", QJsonValue()},
        {"dpr", 1}});
    EXPECT_EQ(answered.status, 200);

    // Once its note is saved the live session watches the pin by the element's key.
    programtest::runTool("xdotool", {"type", "--delay", "30", "Save moves with the page"});
    programtest::runTool("xdotool", {"key", "Return"});
    const auto watch = extension.nextFrame(
        [](const auto& f) { return f.event == "track" && f.data.contains("#save"); }, 15000);
    ASSERT_TRUE(watch) << "the pin was never watched\n" << program.log.text().toStdString();
    const QJsonObject watched = QJsonDocument::fromJson(watch->data).object()["pins"].toArray().at(0).toObject();
    EXPECT_EQ(watched["key"].toString(), "#save");

    // The page scrolled by 120 points: the element and its pin now sit higher.
    const QPoint moved = at + QPoint(0, -120);
    const auto tracked = extension.post("/track", QJsonObject{{"positions", QJsonArray{QJsonObject{
        {"id", watched["id"]}, {"ok", true}, {"screenX", moved.x()}, {"screenY", moved.y()},
        {"pageX", 200}, {"pageY", 150}, {"clientX", 200}, {"clientY", 30}, {"scrollX", 0}, {"scrollY", 120}}}}});
    EXPECT_EQ(tracked.status, 200);

    // The finished session shows where the canvas had the pin.
    programtest::runTool("xdotool", {"key", "alt+super+a"});
    const QString notes = root + "/home/out/notes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(notes).entryList({"*.json"}, QDir::Files).isEmpty(); }, 20000));
    const QJsonObject note = QJsonDocument::fromJson(
        readTestFile(notes + "/" + QDir(notes).entryList({"*.json"}, QDir::Files).first())).object();
    const QJsonArray pins = note["pins"].toArray();
    ASSERT_EQ(pins.size(), 1) << QJsonDocument(note).toJson().toStdString();
    const QJsonObject pin = pins[0].toObject();
    EXPECT_EQ(pin["id"], watched["id"]);
    EXPECT_EQ(pin["note"].toString(), "Save moves with the page");
    // One pixel a point on the private desktop's one screen.
    EXPECT_EQ(QPoint(pin["x_px"].toInt(), pin["y_px"].toInt()), moved) << "the pin did not move";
    EXPECT_EQ(pin["anchor"].toObject()["kind"].toString(), "web");
    EXPECT_EQ(pin["anchor"].toObject()["key"].toString(), "#save");
    EXPECT_EQ(pin["page"].toObject()["url"].toString(), url);
    EXPECT_EQ(pin["page"].toObject()["scrollY"].toInt(), 120);
    EXPECT_EQ(pin["page"].toObject()["clientY"].toInt(), 30);
    EXPECT_TRUE(pin["window"].toObject()["owner"].toString().contains("Firefox"));
}
