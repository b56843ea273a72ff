#pragma once
#include <QString>

// Notes, screenshots and step files hold what was on the screen: their folders are made for this user only
// (mode 0700, also when they already existed with wider modes) and the files in them 0600.
bool makePrivateFolder(const QString& path);
// Narrows an existing file to 0600.
bool makePrivateFile(const QString& path);
