#pragma once
#include "platform/HotKeys.h"
#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QSet>

// Global keys grabbed on the root window, once plain and once with each of CapsLock, NumLock and both, so that
// a lock key left on does not swallow the combination.
class LinuxHotKeys : public HotKeys, private QAbstractNativeEventFilter {
public:
    LinuxHotKeys();
    ~LinuxHotKeys() override;
    bool registerKey(int id, Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void setHandler(std::function<void(int id)> handler) override;

    // The X keysym of a Qt key, 0 when it has none here.
    static quint32 keysymFor(Qt::Key key);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    struct Grab {
        int id;
        quint8 keycode;
        quint16 modifiers;
    };
    QList<Grab> grabs_;
    QSet<quint8> down_;   // keys seen pressed and not yet released: repeats are not new presses
    quint16 lockMask_ = 0;
    std::function<void(int)> handler_;
    QObject guard_;
};
