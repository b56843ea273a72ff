// The internal bridge under its wrapper: the restart limit, the real helper script supervised end to end,
// stand-in helpers that exit at once or ignore SIGTERM, and the relay reaching the real helper.
#include "AgentTestEnv.h"
#include "agent/BridgeRestartPolicy.h"
#include "agent/InternalBridge.h"
#include "bridge/BridgeTestServer.h"
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>

namespace {
// The real helper from the source tree, located through a folder fixed when the test is compiled.
const QString kScript = QStringLiteral(QUILLFEN_SOURCE_DIR "/src/agent/handoff.py");

// Listening on port 0 lets the system choose a free port. The server closes when s goes out of
// scope, so the port is free again, though another process could take it first.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

template <typename F>
bool waitUntil(F done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Reads a NUL-separated /proc file such as cmdline or environ. The final NUL leaves an empty last
// item, which is removed. A file that cannot be opened, as for a process already gone, gives an
// empty list.
QStringList procList(qint64 pid, const char* file)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList items = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\0'));
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

// Exists and is not a zombie waiting for a parent.
bool alive(qint64 pid)
{
    // kill with signal 0 sends nothing and only checks that the pid exists and may be signalled.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    // The state letter follows the command name in parentheses. Searching from the last ')' copes
    // with names that contain parentheses, and the state sits two bytes past it. With no ')', the
    // process counts as alive.
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

bool listening(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    // Success within 200 ms means something is accepting connections on the port.
    return s.waitForConnected(200);
}

class Supervision : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        port = freePort();
        // Taken after the test's homes are set, so the helper sees them too.
        options.environment = QProcessEnvironment::systemEnvironment();
        // Returns the fixture's script member at call time, so a test may reassign script after
        // SetUp as long as it does so before start.
        options.findScript = [this] { return script; };
        // Every relay switch is recorded in order, so tests can check the sequence of on and off
        // calls.
        options.setRelay = [this](bool on) { relay.append(on); };
        options.relayPort = port;
        options.watchedPid = QCoreApplication::applicationPid();
        // A ten-minute restart delay means no restart happens within a test unless the test
        // shortens it.
        options.restartDelayMs = 600000;
        options.stopGraceMs = 2000;
        options.log = [this](const QString& line) { logs << line; };
    }

    void TearDown() override
    {
        bridge.reset();
        AgentTest::TearDown();
    }

    InternalBridge& make()
    {
        bridge = std::make_unique<InternalBridge>(options);
        // The counters follow the launched and exited signals across restarts.
        QObject::connect(bridge.get(), &InternalBridge::launched, [this] { ++launches; });
        QObject::connect(bridge.get(), &InternalBridge::exited, [this] { ++exits; });
        return *bridge;
    }

    // A stand-in helper: a shell script run as `/bin/sh script bridge --port P`.
    CompanionCommand standIn(const QByteArray& body)
    {
        const QString path = writeTestFile(root.filePath("standin.sh"), "#!/bin/sh\n" + body);
        // Running the file through /bin/sh means it needs no execute bit.
        return {QStringLiteral("/bin/sh"), {path}};
    }

    quint16 port = 0;
    std::optional<CompanionCommand> script = CompanionCommand{QStringLiteral("/usr/bin/python3"), {kScript}};
    InternalBridge::Options options;
    std::unique_ptr<InternalBridge> bridge;
    QList<bool> relay;
    QStringList logs;
    int launches = 0;
    int exits = 0;
};
} // namespace

TEST(BridgeRestartPolicy, FiveExitsWithinSixtySecondsEndTheRestarts)
{
    struct Case {
        const char* name;
        QList<qint64> earlier;  // ms
        qint64 now;
        bool restart;
        qsizetype kept;         // recorded exits afterwards, this one included
    };
    // recordBridgeExit adds now, drops exits more than 60000 ms older than now, and refuses once
    // six remain. For example, with exits 0 to 4 and now at 60000, exit 0 is exactly 60000 old and
    // stays, giving six and no restart. At 60001 it is dropped, leaving five.
    const Case cases[] = {
        {"first exit", {}, 1000, true, 1},
        {"four earlier exits", {0, 1, 2, 3}, 10000, true, 5},
        {"five earlier exits", {0, 1, 2, 3, 4}, 10000, false, 6},
        {"an exit exactly 60 s old still counts", {0, 1, 2, 3, 4}, 60000, false, 6},
        {"an exit 60.001 s old is dropped", {0, 1000, 2000, 3000, 4000}, 60001, true, 5},
        {"all old exits dropped", {0, 1, 2, 3, 4, 5, 6}, 120000, true, 1},
    };
    for (const Case& c : cases) {
        QList<qint64> times = c.earlier;
        EXPECT_EQ(recordBridgeExit(times, c.now), c.restart) << c.name;
        EXPECT_EQ(times.size(), c.kept) << c.name;
    }

    // Six exits a second apart: five restarts, the sixth exit ends them; a sixth past the window restarts.
    QList<qint64> times;
    QList<bool> verdicts;
    for (int i = 0; i < 6; ++i)
        verdicts << recordBridgeExit(times, i * 1000);
    // The sixth exit within six seconds is the first one refused.
    EXPECT_EQ(verdicts, (QList<bool>{true, true, true, true, true, false}));
    times.clear();
    for (int i = 0; i < 5; ++i)
        recordBridgeExit(times, i * 1000);
    // With exits at 0 to 4 s, an exit at 61 s drops the one at 0 and is allowed.
    EXPECT_TRUE(recordBridgeExit(times, 61000));
}

TEST(InternalBridgeScript, PassesPathsAsParametersNotAsScriptText)
{
    // The helper's interpreter and script arrive as $1 and $2, never as script text. The wrapper
    // starts the helper in the background and prints its pid. It then loops once a second while
    // both the watched pid and the helper live, and when either ends it kills the helper and waits
    // for it.
    EXPECT_EQ(InternalBridge::wrapperScript(8764, 4242),
              "\"$1\" \"$2\" bridge --port 8764 >/dev/null 2>&1 & child=$!; echo \"$child\"; exec >/dev/null; "
              "while kill -0 4242 2>/dev/null && kill -0 $child 2>/dev/null; do sleep 1; done; "
              "kill $child 2>/dev/null; wait $child");
}

TEST_F(Supervision, RunsTheRealHelperAndStopsItAtQuit)
{
    // Port variables are put into the bridge's environment so the test can show the helper's
    // environment lacks them while other variables pass through.
    options.environment.insert("QUILLFEN_BRIDGE_PORT", "1111");
    options.environment.insert("BREVOK_BRIDGE_PORT", "2222");
    options.environment.insert("QUILLFEN_KEPT", "yes");
    InternalBridge& b = make();
    b.start();
    // start switches the relay on at once, before the helper is listening.
    EXPECT_EQ(relay, QList<bool>{true});
    EXPECT_TRUE(b.running());
    ASSERT_TRUE(waitUntil([&] { return listening(port); })) << "the helper never listened";

    const qint64 wrapper = b.wrapperPid();
    const qint64 helper = b.helperPid();
    ASSERT_GT(helper, 0);
    // The wrapper runs as sh -c with the script, sh as $0, and the command's executable and
    // arguments after it.
    EXPECT_EQ(procList(wrapper, "cmdline"),
              (QStringList{"/bin/sh", "-c", InternalBridge::wrapperScript(port, QCoreApplication::applicationPid()),
                           "sh", "/usr/bin/python3", kScript}));
    EXPECT_EQ(procList(helper, "cmdline"),
              (QStringList{"/usr/bin/python3", kScript, "bridge", "--port", QString::number(port)}));
    const QStringList environment = procList(helper, "environ");
    EXPECT_TRUE(environment.contains("QUILLFEN_KEPT=yes"));
    for (const QString& entry : environment) {
        EXPECT_FALSE(entry.startsWith("QUILLFEN_BRIDGE_PORT=")) << entry.toStdString();
        EXPECT_FALSE(entry.startsWith("BREVOK_BRIDGE_PORT=")) << entry.toStdString();
    }

    b.stop();
    // These are checked immediately after stop, so stop must return only once both processes are
    // gone.
    EXPECT_FALSE(alive(helper));
    EXPECT_FALSE(alive(wrapper));
    EXPECT_FALSE(b.running());
    EXPECT_FALSE(listening(port));
    // The wrapper's exit has been handled, and no restart waits: running() would say so.
    EXPECT_TRUE(waitUntil([&] { return exits > 0; }, 3000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.running());
    EXPECT_EQ(launches, 1) << "no restart after quitting";
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
}

TEST_F(Supervision, AHelperIgnoringSigtermIsKilled)
{
    const QString ready = root.filePath("ready");
    // Written aside and renamed: the file appears whole, never empty between its creation and the echo.
    script = standIn("trap '' TERM\necho \"$@\" > '" + ready.toUtf8() + ".part' && mv '" + ready.toUtf8() + ".part' '" +
                     ready.toUtf8() + "'\nexec sleep 1000\n");
    // A 500 ms grace before the forced kill keeps the wait short.
    options.stopGraceMs = 500;
    InternalBridge& b = make();
    b.start();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(ready); }));
    EXPECT_EQ(readTestFile(ready).trimmed(), "bridge --port " + QByteArray::number(port));
    const qint64 helper = b.helperPid();
    const qint64 wrapper = b.wrapperPid();
    ASSERT_GT(helper, 0);
    ::kill(static_cast<pid_t>(helper), SIGTERM);
    QThread::msleep(200);
    ASSERT_TRUE(alive(helper)) << "the stand-in should ignore SIGTERM";

    b.stop();
    // Since the SIGTERM from stop is ignored, only the kill after stopGraceMs can end the helper.
    EXPECT_TRUE(waitUntil([&] { return !alive(helper); }, 2000));
    EXPECT_FALSE(alive(wrapper));
    EXPECT_FALSE(b.running());
}

TEST_F(Supervision, RestartsUntilTheLimitThenTheMenuMayStartItAgain)
{
    script = standIn("exit 0\n");
    options.restartDelayMs = 10;
    InternalBridge& b = make();
    b.start();
    // With a 10 ms restart delay and a helper that exits at once, six exits fall well inside 60 s,
    // so the policy refuses the sixth and logs once.
    ASSERT_TRUE(waitUntil([&] { return !logs.isEmpty(); }, 60000));
    EXPECT_EQ(logs, QStringList{"quillfen: internal bridge exited 5+ times in 60s, not restarting"});
    EXPECT_EQ(launches, 6) << "the first launch and five restarts";
    EXPECT_EQ(relay, (QList<bool>{true, false})) << "the relay is off once nothing can answer it";
    EXPECT_FALSE(b.running());

    // The menu's record workbench row starts it again.
    b.start();
    EXPECT_EQ(launches, 7);
    // A manual start after the limit launches again and switches the relay back on.
    EXPECT_EQ(relay.last(), true);
    EXPECT_TRUE(b.running());
}

TEST_F(Supervision, AScriptGoneAtTheRestartSwitchesTheRelayOffQuietly)
{
    const CompanionCommand exits_at_once = standIn("exit 0\n");
    script = exits_at_once;
    options.restartDelayMs = 10;
    // The script is found only for the first launch, so at the restart findScript gives none.
    options.findScript = [&]() -> std::optional<CompanionCommand> {
        if (launches == 0)
            return exits_at_once;
        return std::nullopt;
    };
    InternalBridge& b = make();
    b.start();
    ASSERT_TRUE(waitUntil([&] { return relay.size() == 2; }));
    EXPECT_EQ(relay, (QList<bool>{true, false}));
    // Unlike a script missing at the first start, this case writes no log line.
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_EQ(launches, 1);
    EXPECT_FALSE(b.running());
}

TEST_F(Supervision, AMissingScriptLeavesTheRelayOff)
{
    script = std::nullopt;
    InternalBridge& b = make();
    b.start();
    EXPECT_EQ(relay, QList<bool>{false});
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith("quillfen: the companion helper script handoff.py was not found")) << logs[0].toStdString();
    EXPECT_TRUE(logs[0].contains("record workbench page")) << logs[0].toStdString();
    EXPECT_FALSE(b.running());
}

TEST_F(Supervision, TheHelperEndsWhenTheProgramIsKilled)
{
    // A stand-in for the program whose life the helper follows.
    QProcess program;
    program.start("sleep", {"1000"});
    ASSERT_TRUE(program.waitForStarted());
    // The wrapper follows this sleep process instead of the test process, so killing it exercises
    // the wrapper's kill -0 loop.
    options.watchedPid = program.processId();
    InternalBridge& b = make();
    b.start();
    ASSERT_TRUE(waitUntil([&] { return listening(port); }));
    const qint64 helper = b.helperPid();
    ASSERT_GT(helper, 0);

    program.kill();
    program.waitForFinished();
    // The wrapper checks the watched pid once a second, so the 5 s wait allows for that interval
    // plus the helper's exit.
    EXPECT_TRUE(waitUntil([&] { return !alive(helper) && exits == 1; }, 5000));
    EXPECT_FALSE(listening(port));
}

TEST_F(Supervision, TheRelayReachesTheRealHelper)
{
    LogSink sink;
    BridgeServer::Options serverOptions = testOptions(&sink);
    // Points the front server at the port the helper listens on.
    serverOptions.relayPort = port;
    serverOptions.forwardTimeout = std::chrono::milliseconds(60000);
    BridgeServer server(serverOptions);
    server.start();
    ASSERT_TRUE(server.isRunning());
    const quint16 front = server.port();

    // A note in the program folder with markup characters lets the page checks confirm that the
    // helper lists notes and escapes HTML.
    writeTestFile(programFile("notes/tavu-20261216-101500.json"),
                  R"({"pins": [{"id": 1, "note": "<b>bold</b> & done", "status": "open"}], "screenshot": null})");
    // The helper's environment receives the front server's port.
    options.environment.insert("QUILLFEN_APP_PORT", QString::number(front));
    InternalBridge& b = make();
    b.start();
    ASSERT_TRUE(waitUntil([&] { return listening(port); }));

    RawClient client(front);
    client.send("GET /app/ HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(front) + "\r\n\r\n");
    const QByteArray page = client.readAll(20000);
    // The page comes back as HTTP/1.0 although the request used HTTP/1.1.
    EXPECT_TRUE(page.startsWith("HTTP/1.0 200")) << page.left(200).toStdString();
    EXPECT_TRUE(page.contains("Record workbench"));
    EXPECT_TRUE(page.contains("tavu-20261216-101500"));
    EXPECT_TRUE(page.contains("&lt;b&gt;bold&lt;/b&gt; &amp; done"));

    RawClient api(front);
    api.send("GET /api/notes HTTP/1.1\r\nHost: localhost:" + QByteArray::number(front) + "\r\n\r\n");
    const QJsonObject listing = jsonBodyOf(api.readAll(20000));
    // The note id is the file name without its .json extension.
    EXPECT_EQ(listing.value("notes").toArray().at(0).toObject().value("id").toString(), "tavu-20261216-101500");
    b.stop();
}
