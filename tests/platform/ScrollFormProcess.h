#pragma once
// The scroll form of another process (quillfen_test_scroll_form): labels in a scroll area and a password
// field, readable through the accessibility bus.
#include "platform/DesktopTestSupport.h"
#include <QRect>
#include <csignal>

namespace desktoptest {

class ScrollForm {
public:
    ScrollForm(const QString& title, int x, int y, int w, int h)
    {
        proc_.start(QStringLiteral(QUILLFEN_BINARY_DIR "/tests/quillfen_test_scroll_form"),
                    {QStringLiteral("--title"), title, QStringLiteral("--rect"),
                     QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(w).arg(h)});
        proc_.waitForStarted(kDeadlineMs);
        QString ready;
        waitUntil([&] { return !(ready = take(QStringLiteral("ready "))).isNull(); });
        windowId_ = ready.mid(6).toULongLong();
    }
    ~ScrollForm()
    {
        if (stopped_)
            ::kill(pid(), SIGCONT);
        send("quit");
        if (!proc_.waitForFinished(2000)) {
            proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
    ScrollForm(const ScrollForm&) = delete;
    ScrollForm& operator=(const ScrollForm&) = delete;

    qint64 pid() const { return proc_.processId(); }
    quint64 windowId() const { return windowId_; }
    void send(const QByteArray& command)
    {
        if (proc_.state() == QProcess::Running) {
            proc_.write(command + '\n');
            proc_.waitForBytesWritten(1000);
        }
    }
    // The global rectangle of a named widget ("label3", "password", "area", "content"); null when none came.
    QRect where(const QString& name)
    {
        send("where " + name.toLatin1());
        QString line;
        waitUntil([&] { return !(line = take(QStringLiteral("at "))).isNull(); });
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() != 5)
            return QRect();
        return QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
    }
    // Stops and resumes the process, to stand for a program that hangs.
    void freeze(bool on)
    {
        ::kill(pid(), on ? SIGSTOP : SIGCONT);
        stopped_ = on;
    }

private:
    // The first unread line with the prefix, removed; a null text when there is none yet.
    QString take(const QString& prefix)
    {
        buffer_ += proc_.readAllStandardOutput();
        int nl;
        while ((nl = buffer_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(buffer_.left(nl));
            buffer_.remove(0, nl + 1);
        }
        for (int i = 0; i < lines_.size(); ++i)
            if (lines_[i].startsWith(prefix))
                return lines_.takeAt(i);
        return QString();
    }
    QProcess proc_;
    QByteArray buffer_;
    QStringList lines_;
    bool stopped_ = false;
    quint64 windowId_ = 0;
};

} // namespace desktoptest
