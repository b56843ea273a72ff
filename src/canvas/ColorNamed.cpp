/*
 * Maps the marks' colour names to fixed RGB values; any name other than "yellow" or "cyan" gives
 * red.
 */
#include "canvas/ColorNamed.h"

QColor systemRed()
{
    return QColor(255, 59, 48);
}

QColor systemYellow()
{
    return QColor(255, 204, 0);
}

QColor systemTeal()
{
    return QColor(48, 176, 199);
}

QColor colorNamed(const QString& name)
{
    if (name == QLatin1String("yellow"))
        return systemYellow();
    if (name == QLatin1String("cyan"))
        return systemTeal();
    return systemRed();
}
