#pragma once
#include <QString>

// The line the program logs once it runs on a desktop: where to find it and how to start a session.
QString startupLine(bool inTray, bool hotKeyRegistered);
