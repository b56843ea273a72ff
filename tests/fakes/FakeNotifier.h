/*
 * Fake notifier that records each title and body shown, in order.
 */
#pragma once
#include "platform/Notifier.h"
#include <QList>
#include <QPair>

class FakeNotifier : public Notifier {
public:
    QList<QPair<QString, QString>> shown;
    void notify(const QString& title, const QString& body) override { shown.append({title, body}); }
};
