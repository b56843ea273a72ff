#pragma once
// The line protocol of the helper windows: answers on stdout, one command a line on stdin. A closed stdin
// (the test went away) ends the program.
#include <QApplication>
#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <cstdio>
#include <functional>
#include <unistd.h>

inline void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Calls `command` with each trimmed line read from stdin; "quit" and the end of stdin quit the application.
inline void onStdinCommands(QApplication& app, QSocketNotifier& input, std::function<void(const QByteArray&)> command)
{
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, command = std::move(command)] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        for (const QByteArray& line : QByteArray(buf, int(n)).split('\n')) {
            const QByteArray c = line.trimmed();
            if (c == "quit")
                app.quit();
            else
                command(c);
        }
    });
}
