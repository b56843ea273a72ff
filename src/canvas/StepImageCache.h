#pragma once
#include "canvas/IdleRelease.h"
#include <memory>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <QStringList>

// What a pre-painted drawing step looks like: everything that decides its pixels. fx, fy are the fractional
// parts of its anchor on the device, so the same callout at another whole-pixel place is the same picture.
struct StepImageKey {
    int kind = 0;
    QString text;
    QStringList lines;
    QString fontKey;
    double w = 0;
    double h = 0;
    double fx = 0;
    double fy = 0;
    QRgb color = 0;
    bool cosmetic = false;

    bool operator==(const StepImageKey& o) const = default;
};
size_t qHash(const StepImageKey& key, size_t seed = 0);

// A step painted once into a premultiplied image, with the image's top-left corner relative to the whole
// device pixel of the step's anchor.
struct StepImage {
    QImage image;
    QPoint offset;
};

// Pictures of callouts and pin glyphs kept between drawing passes, so that a repaint blends ready pixels
// instead of shaping text and filling antialiased shapes again. Entries are keyed by their content, so a
// changed text or size simply misses. Main thread only.
class StepImageCache {
public:
    // The canvas's cache; it empties itself once no pass has come for a while.
    static StepImageCache& shared();
    // A cache of one's own (tests) lives as long as its owner and is not emptied on a timer.
    StepImageCache() = default;
    StepImageCache(const StepImageCache&) = delete;
    StepImageCache& operator=(const StepImageCache&) = delete;

    // Marks the start of a drawing pass; drops entries the last pass did not use once the cache is over its
    // budget, and schedules the release of everything when no pass comes for a while.
    void beginPass();
    const StepImage* find(const StepImageKey& key);
    const StepImage& insert(const StepImageKey& key, StepImage image);
    void clear();

    qsizetype count() const { return entries.size(); }
    qint64 bytes() const { return totalBytes; }
    void setBudget(qint64 bytes) { budget = bytes; }

private:
    struct Entry {
        StepImage picture;
        quint64 lastPass = 0;
    };
    QHash<StepImageKey, Entry> entries;
    qint64 totalBytes = 0;
    qint64 budget = 48ll << 20;
    quint64 pass = 0;
    std::unique_ptr<IdleRelease> idle;   // the shared cache only
};
