#pragma once
#include "core/ActionItem.h"
#include "core/AppInfo.h"
#include "core/WindowInfo.h"
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Everything the session note is built from, gathered by the controller so that building is pure.
struct NoteContext {
    AppInfo appInfo;
    WindowInfo windowInfo;
    QDateTime sessionStart;
    QDateTime now;                         // the moment of building
    int screenW = 0;
    int screenH = 0;
    int imgW = 0;
    int imgH = 0;
    double scale = 1.0;
    double scaleY = 1.0;
    std::optional<QString> shotURL;        // path of the screenshot's PNG
    bool hasShot = false;                  // a screenshot image is held
    bool live = true;
    QString project;
    bool redacted = false;
    QString handoffRules;
    QString machine;
    QString user;
    // Nearby recognised text for a pixel point; used for pins that still lack theirs.
    std::function<QString(int x, int y)> ocrNear = [](int, int) { return QString(); };
};

// The placeholder a pin carries while recognition is still running.
QString ocrPlaceholder();

// "ts": UTC with milliseconds and the suffix Z, e.g. 2026-12-15T04:10:25.123Z.
QString isoUtcText(const QDateTime& when);

// Seconds between two moments, one decimal, halves away from zero.
double durationSeconds(const QDateTime& from, const QDateTime& to);

// The pin's position inside a window frame (points relative to the session screen), 0..1 across and down,
// three decimals. The pin's own frame wins over the session's; none when neither exists or the frame is empty.
std::optional<std::pair<double, double>> normalisedWindowPosition(int x, int y,
    const std::optional<QList<int>>& pinFrame, const std::optional<QList<int>>& sessionFrame,
    double scale, double scaleY);

QJsonObject pinJson(const PinRecord& pin, const NoteContext& ctx);
QJsonObject arrowJson(const ArrowRecord& arrow);
QJsonObject boxJson(const BoxRecord& box);
QJsonObject labelJson(const TextRecord& label);
QJsonObject buildNoteDocument(const QList<ActionItem>& items, const NoteContext& ctx);

// A file name in dir that is not taken yet: stem + ext, else stem + "-2" + ext, "-3", ...
QString freeFileName(const QString& dir, const QString& stem, const QString& ext);
