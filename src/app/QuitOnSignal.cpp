/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of the quit function on the event loop. The handler
 * only writes one byte to a non-blocking pipe, and a QSocketNotifier on the read end drains it and
 * calls quit. The destructor restores default signal handling before closing the pipe, so no
 * handler writes to a closed descriptor.
 */
#include "app/QuitOnSignal.h"
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
// A signal handler may only write to a pipe; the event loop reads the other end.
int wakeFds[2] = {-1, -1};

void onSignal(int)
{
    // write may change errno; restoring it hides that from the interrupted code.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(wakeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitOnSignal::QuitOnSignal(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit))
{
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Reads until the non-blocking pipe is empty, so several bytes already waiting lead to a
        // single quit call.
        while (::read(wakeFds[0], buffer, sizeof buffer) > 0) {
        }
        if (quit_)
            quit_();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    if (!notifier_)
        return;
    for (int s : kSignals)
        ::signal(s, SIG_DFL);
    delete notifier_;
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}
