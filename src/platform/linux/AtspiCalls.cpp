#include "platform/linux/AtspiCalls.h"
#include <atspi/atspi.h>

void AtspiCalls::applyLimit()
{
    // the second value is the limit for programs that started a moment ago, which the library otherwise waits
    // for much longer
    atspi_set_timeout(kCallMs, kCallMs);
}

bool AtspiCalls::hung(qint64 pid) const
{
    const auto it = hungSince_.constFind(pid);
    return it != hungSince_.constEnd() && it->elapsed() < kHungMs;
}

void AtspiCalls::markHung(qint64 pid)
{
    QElapsedTimer t;
    t.start();
    hungSince_.insert(pid, t);
}

void AtspiCalls::failed(qint64 pid, GError* error, qint64 elapsedMs)
{
    const QByteArray message(error->message ? error->message : "");
    // a call that ran out of time, however the bus words it
    if (elapsedMs >= kCallMs * 3 / 4 || message.contains("NoReply") || message.contains("imeout")
        || message.contains("did not receive a reply") || message.contains("Did not receive a reply"))
        markHung(pid);
    g_error_free(error);
}
