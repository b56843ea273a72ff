// A finished session handed off through the program's own wiring, as shipped: automatic mode, the binding
// target, the folder panel (answered through its seam), the stored binding, the companion tool started, and the
// prompt on the clipboard whenever no run starts. Only the platform services are fakes.
#include "agent/AutofixRun.h"
#include "agent/HandoffPrompt.h"
#include "agent/ProjectFolderDialog.h"
#include "app/AlertSeam.h"
#include "app/ControllerWiring.h"
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A companion tool that writes down how it was started.
QString recordingTool(const QString& dir)
{
    const QString path = writeTestFile(dir + "/tool", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A companion tool that is there and executable but cannot start: its interpreter is missing.
QString brokenTool(const QString& dir)
{
    const QString path = writeTestFile(dir + "/broken-tool", "#!/nonexistent/interpreter\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class ShippedHandoff : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(dotDir()).removeRecursively();
        platform.displays->list = {{1, QStringLiteral("main"), QRectF(0, 0, 800, 600), 1.0}};
        platform.windowList->windows = {FakeWindowList::window(500, 0, 0, 800, 600, "Editor", "Order form")};
        tool = recordingTool(tools.path());
        env.set("QUILLFEN_CLI", tool);
        makeController(true);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        setProjectFolderAsker([this](const QString& prompt, const QString& message) {
            asked << prompt + u'|' + message;
            return answer;
        });
    }
    void TearDown() override
    {
        setProjectFolderAsker({});
        c.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir(dotDir()).removeRecursively();
    }

    // A controller wired as the program wires it, whose last active application is the editor, named or not.
    void makeController(bool named)
    {
        c.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        c = std::make_unique<TavuController>();
        RunningApp editor;
        editor.pid = 500;
        if (named)
            editor.name = QStringLiteral("Editor");
        c->lastApp = editor;
        wireController(*c);
        c->outputRoot = out.path();
    }

    static QString dotDir() { return QDir::homePath() + "/.quillfen"; }

    // One session with the given number of pins, finished as the done button finishes it; the note file.
    QString session(int pins = 1)
    {
        c->begin();
        EXPECT_NE(c->canvas(), nullptr);
        if (!c->canvas())
            return {};
        for (int i = 0; i < pins; ++i)
            c->canvas()->debugAddPin(QPointF(200 + 100 * i, 400));
        bool written = false;
        c->finish(true, false, [&] { written = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QStringList notes = QDir(out.filePath("notes")).entryList({"tavu-*.json"}, QDir::Files, QDir::Time);
        return notes.isEmpty() ? QString() : out.filePath("notes/" + notes.first());
    }

    QString clipboard() const { return QGuiApplication::clipboard()->text(); }
    QString promptFor(const QString& noteFile) const
    {
        return handoffPrompt(QString::fromUtf8(readTestFile(noteFile)));
    }
    QJsonObject bindings() const
    {
        return QJsonDocument::fromJson(readTestFile(dotDir() + "/projects.json")).object()["bindings"].toObject();
    }
    // The tool's arguments once it ran.
    QStringList toolRun()
    {
        const QString args = tool + ".args";
        if (!QTest::qWaitFor([&] { return QFile::exists(args) && QFileInfo(args).size() > 0; }, 10000))
            return {};
        const QStringList lines = QString::fromUtf8(readTestFile(args)).split(u'\n', Qt::SkipEmptyParts);
        QFile::remove(args);
        return lines;
    }

    FakePlatform platform;
    ScopedEnv env;
    QTemporaryDir out, tools, project;
    std::unique_ptr<TavuController> c;
    QString tool;
    QStringList asked;
    std::optional<QString> answer;
};

} // namespace

TEST_F(ShippedHandoff, AnUnboundTargetIsAskedOnceStoredAndHandedToTheTool)
{
    answer = project.path();
    const QString first = session();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], projectFolderPrompt() + u'|' + projectFolderMessage("Order form"));
    EXPECT_EQ(bindings(), (QJsonObject{{"Order form", project.path()}}));
    EXPECT_EQ(toolRun(), (QStringList{"autofix", first, "--round", "1"}));
    EXPECT_EQ(clipboard(), QStringLiteral("before")) << "an autofix run copies no prompt";
    EXPECT_TRUE(platform.notifier->shown.isEmpty());
    ASSERT_NE(c->autofixRun, nullptr);
    EXPECT_TRUE(c->autofixRun->watching());

    // The next session on the same target goes straight to the tool, once the user lets it replace the
    // round still watched.
    QStringList alerts;
    setAlertPresenter([&](const AlertSpec& spec) {
        alerts << spec.message;
        return 0;
    });
    const QString second = session();
    setAlertPresenter({});
    ASSERT_NE(second, first);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("自动修复还在进行")});
    EXPECT_EQ(toolRun(), (QStringList{"autofix", second, "--round", "1"}));
}

TEST_F(ShippedHandoff, WhenNoRunStartsThePromptIsOnTheClipboard)
{
    struct Case {
        const char* name;
        QByteArray config;          // ~/.quillfen/config.json, none when empty
        bool targeted;              // the session's window and application have names
        bool bound;                 // the target is bound beforehand
        bool panelAnswers;
        bool brokenTool;
        int pins;
        int asks;
        QList<QPair<QString, QString>> told;
    };
    const QList<Case> cases = {
        {"automatic mode off", R"({"auto": false})", true, false, true, false, 1, 0, {}},
        {"a note without pins", {}, true, false, true, false, 0, 0, {}},
        {"no binding target", {}, false, false, true, false, 1, 0, {{"没有可绑定的目标", "这次已复制交接提示。"}}},
        {"the folder panel cancelled", {}, true, false, false, false, 1, 1, {}},
        {"a tool that cannot start", {}, true, true, true, true, 1, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QDir(dotDir()).removeRecursively();
        if (!k.config.isEmpty())
            writeTestFile(dotDir() + "/config.json", k.config);
        if (k.bound)
            writeTestFile(dotDir() + "/projects.json",
                          QJsonDocument(QJsonObject{{"bindings", QJsonObject{{"Order form", project.path()}}}}).toJson());
        platform.windowList->windows = {FakeWindowList::window(500, 0, 0, 800, 600, k.targeted ? "Editor" : "",
                                                               k.targeted ? "Order form" : "")};
        env.set("QUILLFEN_CLI", k.brokenTool ? brokenTool(tools.path()) : tool);
        makeController(k.targeted);   // a fresh program: a tool found once is remembered for its life
        answer = k.panelAnswers ? std::optional<QString>(project.path()) : std::nullopt;
        asked.clear();
        platform.notifier->shown.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        const QString note = session(k.pins);
        ASSERT_FALSE(note.isEmpty());
        EXPECT_EQ(clipboard(), promptFor(note));
        EXPECT_EQ(asked.size(), k.asks);
        EXPECT_FALSE(QFile::exists(tool + ".args")) << "the tool ran";
        if (k.brokenTool) {
            ASSERT_EQ(platform.notifier->shown.size(), 1);
            EXPECT_EQ(platform.notifier->shown[0].first, QStringLiteral("自动修复没有启动"));
            EXPECT_FALSE(platform.notifier->shown[0].second.isEmpty()) << "the reason is given";
        } else {
            EXPECT_EQ(platform.notifier->shown, k.told);
        }
        if (!k.bound) {
            EXPECT_FALSE(QFile::exists(dotDir() + "/projects.json")) << "a binding was stored";
        }
    }
}
