#pragma once
#include "platform/StatusItem.h"
#include <QSystemTrayIcon>

// The tray icon (XEmbed or StatusNotifierItem, whichever Qt finds). A tray has no room for text beside the
// icon, so the title is the icon's tooltip.
class LinuxStatusItem : public StatusItem {
public:
    bool available() const override;
    void setIcon(const QIcon& icon) override;
    void setTitle(const QString& title) override;
    QString title() const override;
    void setMenu(QMenu* menu) override;
    void show() override;

private:
    QSystemTrayIcon tray_;
    QString title_;
};
