#pragma once
#include <QJsonObject>

// One element of the "positions" list the extension posts to /track. The bridge passes it on unchanged;
// the canvas reads "id", "ok", "screenX", "screenY" and the optional page coordinates.
using TrackPosition = QJsonObject;
