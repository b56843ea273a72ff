#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Finds an application's display name and desktop-entry id from the WM_CLASS of its window, through the
// desktop entries under $XDG_DATA_HOME and $XDG_DATA_DIRS (applications/*.desktop).
class DesktopEntryNames {
public:
    struct Entry {
        QString id;     // file name without ".desktop"
        QString name;   // the entry's Name
    };
    // Matches StartupWMClass against class, then instance; then the entry id (or its last dotted part)
    // against class, then instance. All comparisons ignore case.
    std::optional<Entry> find(const QString& instance, const QString& klass);

    static QStringList searchDirs();

private:
    void refreshIfStale();
    QHash<QString, Entry> byWmClass_;
    QHash<QString, Entry> byId_;
    QDateTime loadedAt_;
};
