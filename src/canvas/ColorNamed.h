#pragma once
#include <QColor>
#include <QString>

// The marks' colour names: "yellow", "cyan", and red for everything else. The desktop has no system
// palette for these, so they are fixed values close to the usual system red, yellow and teal.
QColor colorNamed(const QString& name);

QColor systemRed();
QColor systemYellow();
QColor systemTeal();
