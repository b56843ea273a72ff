#include "platform/linux/LinuxStatusItem.h"
#include <QMenu>

bool LinuxStatusItem::available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void LinuxStatusItem::setIcon(const QIcon& icon)
{
    tray_.setIcon(icon);
}

void LinuxStatusItem::setTitle(const QString& title)
{
    title_ = title;
    tray_.setToolTip(title.trimmed().isEmpty() ? QStringLiteral("Quillfen") : QStringLiteral("Quillfen — ") + title.trimmed());
}

QString LinuxStatusItem::title() const
{
    return title_;
}

void LinuxStatusItem::setMenu(QMenu* menu)
{
    tray_.setContextMenu(menu);
}

void LinuxStatusItem::show()
{
    if (tray_.toolTip().isEmpty())
        tray_.setToolTip(QStringLiteral("Quillfen"));
    tray_.show();
}
