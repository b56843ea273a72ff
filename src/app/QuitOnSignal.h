#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

// Ends the program the way the tray's quit row does when the session manager or a terminal asks it to
// (SIGTERM, SIGINT, SIGHUP): background work and the internal bridge are then stopped in order instead of the
// process vanishing under them.
class QuitOnSignal : public QObject
{
public:
    explicit QuitOnSignal(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
};
