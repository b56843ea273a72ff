#pragma once
#include <QIcon>
#include <QString>

class QMenu;

class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual bool available() const = 0;   // a tray exists to show the icon in
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual QString title() const = 0;
    virtual void setMenu(QMenu* menu) = 0;
    virtual void show() = 0;
};
