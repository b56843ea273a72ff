#pragma once
#include <QList>
#include <QtGlobal>

// The internal bridge's restart limit. Records an exit at `nowMs` in `exitTimes` (dropping exits more than
// 60 s old; one exactly 60 s old still counts) and says whether to restart: only while fewer than five earlier
// exits remain.
bool recordBridgeExit(QList<qint64>& exitTimes, qint64 nowMs);
