#pragma once
#include "platform/StatusItem.h"

class FakeStatusItem : public StatusItem {
public:
    bool isAvailable = true;
    QIcon icon;
    QString currentTitle;
    QMenu* menu = nullptr;
    bool shown = false;
    int iconChanges = 0;
    bool available() const override { return isAvailable; }
    void setIcon(const QIcon& i) override { icon = i; ++iconChanges; }
    void setTitle(const QString& t) override { currentTitle = t; }
    QString title() const override { return currentTitle; }
    void setMenu(QMenu* m) override { menu = m; }
    void show() override { shown = true; }
};
