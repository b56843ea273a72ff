/*
 * Wraps a QSystemTrayIcon. The tooltip stands in for the title, and a left click pops up the same
 * menu a right click opens. The stored title is returned exactly as it was set.
 */
#include "platform/linux/LinuxStatusItem.h"
#include <QCursor>
#include <QMenu>

LinuxStatusItem::LinuxStatusItem()
{
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_, [this](QSystemTrayIcon::ActivationReason reason) {
        // The right click opens the context menu by itself.
        if (reason == QSystemTrayIcon::Trigger && menu_ && !menu_->isVisible())
            menu_->popup(QCursor::pos());
    });
}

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
    // The tooltip uses the trimmed title, and a blank title leaves only the program name; title()
    // still returns the untrimmed text.
    tray_.setToolTip(title.trimmed().isEmpty() ? QStringLiteral("Quillfen") : QStringLiteral("Quillfen — ") + title.trimmed());
}

QString LinuxStatusItem::title() const
{
    return title_;
}

void LinuxStatusItem::setMenu(QMenu* menu)
{
    menu_ = menu;
    tray_.setContextMenu(menu);
}

void LinuxStatusItem::show()
{
    // Gives the icon a tooltip even when setTitle was never called.
    if (tray_.toolTip().isEmpty())
        tray_.setToolTip(QStringLiteral("Quillfen"));
    tray_.show();
}
