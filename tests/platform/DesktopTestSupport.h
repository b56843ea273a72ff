#pragma once
// Helpers for tests on the private desktop: waiting with a deadline, running X tools, and a window of another
// process (quillfen_test_window) that reports what reaches it.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <functional>

namespace desktoptest {

// Generous: the test desktop shares the machine with parallel builds.
constexpr int kDeadlineMs = 10'000;

// Runs the event loop until the condition holds or the deadline passes; the condition's last answer.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kDeadlineMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Runs a tool to its end; its standard output, or a null array when it failed.
inline QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(kDeadlineMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QByteArray out = p.readAllStandardOutput();
    if (out.isNull())
        out = QByteArray("");
    return out;
}

inline bool xdotool(const QStringList& args)
{
    return !run(QStringLiteral("xdotool"), args).isNull();
}

class TestWindow {
public:
    // image: a picture file drawn into the window (a screen full of text), none when empty; appName: the
    // window's class, which names its owner (the helper's own when empty).
    TestWindow(const QString& title, int x, int y, int w, int h, const QString& color = QStringLiteral("blue"),
               const QString& image = {}, const QString& appName = {})
    {
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args{QStringLiteral("--title"), title, QStringLiteral("--rect"),
                         QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(w).arg(h), QStringLiteral("--color"), color};
        if (!image.isEmpty())
            args << QStringLiteral("--image") << image;
        if (!appName.isEmpty())
            args << QStringLiteral("--app-name") << appName;
        proc_.start(QStringLiteral(QUILLFEN_BINARY_DIR "/tests/quillfen_test_window"), args);
        proc_.waitForStarted(kDeadlineMs);
        waitUntil([this] { return ready(); });
    }
    ~TestWindow()
    {
        send("quit");
        if (!proc_.waitForFinished(2000)) {
            proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool ready()
    {
        read();
        return windowId_ != 0;
    }
    quint64 windowId() const { return windowId_; }
    qint64 pid() const { return proc_.processId(); }
    void send(const char* command)
    {
        if (proc_.state() == QProcess::Running) {
            proc_.write(QByteArray(command) + '\n');
            proc_.waitForBytesWritten(1000);
        }
    }
    // Lines reported so far that begin with the prefix.
    QStringList lines(const QString& prefix)
    {
        read();
        QStringList out;
        for (const QString& l : std::as_const(lines_)) {
            if (l.startsWith(prefix))
                out << l;
        }
        return out;
    }
    bool waitForLine(const QString& prefix, int timeoutMs = kDeadlineMs)
    {
        return waitUntil([&] { return !lines(prefix).isEmpty(); }, timeoutMs);
    }
    void clearLines()
    {
        read();
        lines_.clear();
    }

private:
    void read()
    {
        buffer_ += proc_.readAllStandardOutput();
        int nl;
        while ((nl = buffer_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer_.left(nl));
            buffer_.remove(0, nl + 1);
            if (line.startsWith(QLatin1String("ready ")))
                windowId_ = line.mid(6).toULongLong();
            lines_ << line;
        }
    }
    QProcess proc_;
    QByteArray buffer_;
    QStringList lines_;
    quint64 windowId_ = 0;
};

} // namespace desktoptest
