// A real browser plays the extension: headless Chromium opens a page from a bound origin whose script pings
// the bridge, listens on the event stream, answers a resolve request and reports tracked positions.
#include "BridgeTestServer.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <mutex>

namespace {
// The script fetches /ping for a client id and token and opens /events with them. It answers each
// plain message by posting the target's box and window geometry to /answer, and each "track" event
// by posting the watched elements' positions to /track. Every step is reported to the page
// server's /log so a failure can be read in the test output. The target is absolutely placed at
// left 100, top 50, which gives the expected coordinates.
const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Quillfen extension stand-in</title>
<style>body{margin:0;height:3000px} #target{position:absolute;left:100px;top:50px;width:80px;height:20px}</style>
</head><body><div id="target">Target</div><script>
const bridge = 'http://127.0.0.1:@BRIDGE_PORT@';
const report = (what) => fetch('/log?' + encodeURIComponent(what)).catch(() => {});
(async () => {
  try {
    const hello = await (await fetch(bridge + '/ping')).json();
    const creds = {client: hello.client, token: hello.token};
    const query = 'client=' + creds.client + '&token=' + encodeURIComponent(creds.token);
    const post = (path, fields) => fetch(bridge + path, {
      method: 'POST', headers: {'Content-Type': 'application/json'},
      body: JSON.stringify(Object.assign({}, creds, fields))});
    const target = document.getElementById('target');
    const events = new EventSource(bridge + '/events?' + query);
    events.onopen = () => report('stream open');
    events.onerror = () => report('stream error');
    events.onmessage = async (e) => {
      const req = JSON.parse(e.data);
      const r = target.getBoundingClientRect();
      const reply = await post('/answer', {
        reqId: req.id, hit: true,
        winScreenX: screenX, winScreenY: screenY,
        outerW: outerWidth || innerWidth, outerH: outerHeight || innerHeight,
        visibility: document.visibilityState,
        url: location.href, title: document.title,
        clientX: r.left, clientY: r.top, pageX: r.left + scrollX, pageY: r.top + scrollY, scrollY: scrollY,
        viewportW: innerWidth, viewportH: innerHeight,
        key: '#target', field: null, value: null, text: target.textContent, dpr: devicePixelRatio});
      report('answered ' + req.id + ' ' + reply.status);
    };
    events.addEventListener('track', async (e) => {
      const pins = JSON.parse(e.data).pins;
      if (!pins.length) return;
      const positions = pins.map((p) => {
        const el = document.querySelector(p.key);
        if (!el) return {id: p.id, ok: false};
        const r = el.getBoundingClientRect();
        return {id: p.id, ok: true, screenX: screenX + r.left + p.dx, screenY: screenY + r.top + p.dy,
                pageX: r.left + scrollX + p.dx, pageY: r.top + scrollY + p.dy,
                clientX: r.left + p.dx, clientY: r.top + p.dy, scrollX: scrollX, scrollY: scrollY};
      });
      const reply = await post('/track', {positions: positions});
      report('tracked ' + reply.status);
    });
  } catch (err) {
    report('error ' + err);
  }
})();
</script></body></html>
)HTML";

// Serves the page and takes the page's progress notes, on the main thread.
class PageServer {
public:
    // The placeholder is replaced once, so every served copy of the page talks to this bridge's
    // port.
    explicit PageServer(quint16 bridgePort)
        : page_(QByteArray(kPage).replace("@BRIDGE_PORT@", QByteArray::number(bridgePort)))
    {
        // Port 0 lets the system pick a free port, which port() reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // Sockets delete themselves on disconnect; readyRead may fire several times before one
            // request head is complete.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QStringList notes;

private:
    void serve(QTcpSocket* s)
    {
        // Bytes collect per socket until the blank line that ends the head arrives; request bodies
        // are never read.
        QByteArray& got = pending_[s];
        got += s->readAll();
        const qsizetype end = got.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The second word of the request line is the target, e.g. /log?stream%20open.
        const QList<QByteArray> line = got.left(got.indexOf("\r\n")).split(' ');
        const QByteArray target = line.value(1);
        pending_.remove(s);
        QByteArray type = "text/plain", body;
        int status = 200;
        if (target == "/" || target.startsWith("/?")) {
            type = "text/html; charset=utf-8";
            body = page_;
        } else if (target.startsWith("/log?")) {
            // mid(5) drops "/log?" and the rest is percent-decoded, so stream%20open is noted as
            // "stream open".
            notes << QUrl::fromPercentEncoding(target.mid(5));
            status = 204;
        } else {
            status = 404;
        }
        // Each answer closes its connection and forbids caching, so every fetch from the page
        // comes in as a fresh request.
        s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type
                 + "\r\nCache-Control: no-store\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray page_;
    // Partial request heads by socket; an entry is removed once its head has been answered.
    QHash<QTcpSocket*, QByteArray> pending_;
};

// Runs the main loop until `done` holds or `ms` pass.
template <typename F>
bool spinUntil(F done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Events are processed in the wait because the page server's sockets live on this thread; a
    // plain sleep would leave the page unserved.
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// Headless Chromium on one page, ended by its process id however the test ends.
class HeadlessChromium {
public:
    explicit HeadlessChromium(const QString& url)
    {
        process_.setProgram(QStringLiteral("/usr/bin/chromium"));
        // A fresh profile in a temporary directory keeps earlier runs' state out, and the page URL
        // is the last argument.
        process_.setArguments({"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                               "--disable-background-networking", "--disable-component-update", "--disable-sync",
                               "--window-size=800,600", "--user-data-dir=" + profile_.path(), url});
        // Standard input comes from the null device, so the browser never reads the test's input.
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        process_.waitForStarted(10000);
    }
    ~HeadlessChromium()
    {
        // terminate comes first, and kill follows if the process has not ended within 5 s;
        // profile_ is declared before process_, so the profile directory goes only after the
        // browser has stopped.
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool running() const { return process_.state() == QProcess::Running; }
    // Keeps only the last 2000 characters, enough for a failure message.
    QString output() { return QString::fromLocal8Bit(process_.readAll()).right(2000); }

private:
    QTemporaryDir profile_;
    QProcess process_;
};
} // namespace

TEST(ExtensionContract, RealBrowserAnswersAResolveAndReportsTrackedPositions)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/chromium")).isExecutable()) << "tools/setup installs chromium";
    LogSink sink;
    BridgeServer::Options options;
    options.fixedPort = 0;
    options.collectDelay = std::chrono::milliseconds(6000);  // room for a busy machine; the page answers at once
    options.log = [&sink](const QString& l) { sink.add(l); };
    BridgeServer server(options);
    server.start();
    ASSERT_TRUE(server.isRunning());

    // The page needs the bridge's port, so the page server is built after the bridge has started.
    PageServer pages(server.port());
    ASSERT_NE(pages.port(), 0);
    // A page cannot send the extension's origin; a bound project's origin takes its place.
    writeTestFile(QDir::homePath() + "/.quillfen/projects.json",
                  QString(R"({"bindings":{"%1":"/work/project"}})").arg(pages.origin()).toUtf8());

    // Filled by onTrack as positions arrive through /track.
    QList<TrackPosition> tracked;
    server.onTrack = [&tracked](const QList<TrackPosition>& positions) { tracked += positions; };

    HeadlessChromium browser(pages.origin() + "/");
    ASSERT_TRUE(browser.running());
    // Gathers the page's notes, the bridge's log and the browser's output for any failed
    // assertion.
    const auto diagnosis = [&] {
        return ("page notes: " + pages.notes.join(" | ") + "\nbridge log: " + sink.all().join(" | ")
                + "\nbrowser: " + browser.output()).toStdString();
    };

    // GET /ping and the event stream.
    ASSERT_TRUE(spinUntil([&] { return server.sseClientCount() == 1; }, 60000)) << diagnosis();

    // A resolve request goes out on the stream and the page's answer comes back through /answer.
    std::mutex mutex;
    bool completed = false;
    std::optional<QJsonObject> pageInfo;
    // The callback gets the page's answer, or nothing; its results are written under the mutex
    // that the wait below also takes.
    server.resolve(400, 300, 2.0, 200, 150, QList<int>{0, 0, 800, 600}, 0, 0, [&](std::optional<QJsonObject> info) {
        std::lock_guard<std::mutex> g(mutex);
        pageInfo = std::move(info);
        completed = true;
    });
    ASSERT_TRUE(spinUntil([&] { std::lock_guard<std::mutex> g(mutex); return completed; }, 20000)) << diagnosis();
    {
        std::lock_guard<std::mutex> g(mutex);
        ASSERT_TRUE(pageInfo.has_value()) << diagnosis();
        const QJsonObject& info = *pageInfo;
        // The object handed on has 14 fields; the page's hit flag is not among them.
        EXPECT_EQ(info.size(), 14);
        EXPECT_EQ(info.value("url").toString(), pages.origin() + "/");
        EXPECT_EQ(info.value("title").toString(), "Quillfen extension stand-in");
        EXPECT_EQ(info.value("key").toString(), "#target");
        EXPECT_EQ(info.value("text").toString(), "Target");
        // The page has not scrolled, so clientX is the target's left of 100 and pageY is its top
        // of 50.
        EXPECT_EQ(info.value("clientX").toDouble(), 100);
        EXPECT_EQ(info.value("pageY").toDouble(), 50);
        EXPECT_TRUE(info.value("field").isNull());
        EXPECT_FALSE(info.contains("hit"));
    }
    // The log line reports that request 1 received one answer and that it was a hit.
    EXPECT_TRUE(sink.contains("tavu-bridge: req 1 answers=1 hit=1")) << diagnosis();

    // A watch list goes out as a "track" event and the positions come back through /track to onTrack.
    server.setWatch({WatchEntry{1, "#target", 2, 3}});
    // The watch entry carries offsets 2 and 3, which the page adds to the element's box, so pageX
    // becomes 100+2 and pageY 50+3.
    ASSERT_TRUE(spinUntil([&] { return !tracked.isEmpty(); }, 20000)) << diagnosis();
    ASSERT_EQ(tracked.size(), 1);
    const QJsonObject p = tracked[0];
    EXPECT_EQ(p.value("id").toInt(), 1);
    EXPECT_TRUE(p.value("ok").toBool());
    EXPECT_EQ(p.value("pageX").toDouble(), 102);
    EXPECT_EQ(p.value("pageY").toDouble(), 53);
    // Screen coordinates depend on where the headless browser places its window, so only their
    // type is checked.
    EXPECT_TRUE(p.value("screenX").isDouble());
    EXPECT_TRUE(p.value("screenY").isDouble());
}
