#pragma once
// The built program's windows on the private desktop, as X shows them: names, places, the tray icon.
#include "platform/DesktopTestSupport.h"
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace programtest {

struct ShownWindow {
    QString id;
    QString name;
    QRect rect;
};

// The visible windows of a process, with their names and places on the screen.
inline QList<ShownWindow> windowsOf(qint64 pid)
{
    using desktoptest::run;
    QList<ShownWindow> out;
    const QString ids = QString::fromUtf8(run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)}));
    for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts)) {
        QHash<QString, int> g;
        for (const QString& line : QString::fromUtf8(run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id})).split(u'\n'))
            g.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
        const QString name = QString::fromUtf8(run(QStringLiteral("xdotool"), {"getwindowname", id})).trimmed();
        out.append({id, name, QRect(g.value("X"), g.value("Y"), g.value("WIDTH"), g.value("HEIGHT"))});
    }
    return out;
}

inline std::optional<ShownWindow> windowNamed(qint64 pid, const QString& name)
{
    for (const ShownWindow& w : windowsOf(pid))
        if (w.name == name)
            return w;
    return std::nullopt;
}

// The tray icon: the program's one small window.
inline std::optional<QRect> trayIcon(qint64 pid)
{
    for (const ShownWindow& w : windowsOf(pid))
        if (w.rect.width() > 0 && w.rect.width() <= 64 && w.rect.height() <= 64)
            return w.rect;
    return std::nullopt;
}

} // namespace programtest
