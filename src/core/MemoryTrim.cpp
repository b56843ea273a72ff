/*
 * Schedules malloc_trim on the application's event loop after a delay; without an application
 * object nothing is scheduled.
 */
#include "core/MemoryTrim.h"
#include <QCoreApplication>
#include <QTimer>
#include <malloc.h>

void trimMemorySoon(int delayMs)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(delayMs, app, [] { malloc_trim(0); });
}
