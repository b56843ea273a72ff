#pragma once
#include "platform/StatusItem.h"
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

// The tray icon (XEmbed or StatusNotifierItem, whichever Qt finds). A tray has no room for text beside the
// icon, so the title is the icon's tooltip. The menu opens on a left click as on a right one: a tray program has
// nothing else to show on a click.
class LinuxStatusItem : public StatusItem {
public:
    LinuxStatusItem();
    bool available() const override;
    void setIcon(const QIcon& icon) override;
    void setTitle(const QString& title) override;
    QString title() const override;
    void setMenu(QMenu* menu) override;
    void show() override;

private:
    QSystemTrayIcon tray_;
    QPointer<QMenu> menu_;
    QString title_;
};
