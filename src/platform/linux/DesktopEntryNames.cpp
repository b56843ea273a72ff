/*
 * Resolves a window's WM_CLASS to a desktop entry. It scans the applications folders for .desktop
 * files, reads only their [Desktop Entry] group, and builds two lowercase lookup tables: one keyed
 * by StartupWMClass, one by file id and by its last dotted part. find() rescans at most once every
 * ten seconds, then searches both tables.
 */
#include "platform/linux/DesktopEntryNames.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// How long a scan of the desktop entries is trusted; installs in between show up after this.
constexpr qint64 kStaleMs = 10'000;

struct Parsed {
    QString name;
    QString wmClass;
    bool hidden = false;
};

Parsed parseEntry(const QString& path)
{
    Parsed p;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return p;
    bool inMain = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Keys count only inside [Desktop Entry]; a later group such as a desktop action turns
            // reading off, so its Name cannot replace the main one.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Drops lines without '=' and lines that start with it, since they have no key.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Name"))
            p.name = value;
        else if (key == QLatin1String("StartupWMClass"))
            p.wmClass = value;
        else if (key == QLatin1String("Hidden"))
            p.hidden = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return p;
}
} // namespace

QStringList DesktopEntryNames::searchDirs()
{
    QStringList dirs;
    // XDG defaults apply when a variable is unset or empty.
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QLatin1String("/.local/share");
    dirs << home;
    QString shared = qEnvironmentVariable("XDG_DATA_DIRS");
    if (shared.isEmpty())
        shared = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : shared.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << d;
    for (QString& d : dirs)
        d += QLatin1String("/applications");
    return dirs;
}

void DesktopEntryNames::refreshIfStale()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (loadedAt_.isValid() && loadedAt_.msecsTo(now) < kStaleMs)
        return;
    loadedAt_ = now;
    byWmClass_.clear();
    byId_.clear();
    // earlier folders win, as in the XDG lookup order
    for (const QString& dir : searchDirs()) {
        QDir d(dir);
        const QFileInfoList files = d.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable);
        for (const QFileInfo& fi : files) {
            const Parsed p = parseEntry(fi.filePath());
            // Nameless or hidden entries never enter the tables, so a later folder's entry with
            // the same id can still fill the slot.
            if (p.name.isEmpty() || p.hidden)
                continue;
            const Entry e{fi.completeBaseName(), p.name};
            // The first insertion wins, so user entries shadow system ones with the same class or
            // id.
            if (!p.wmClass.isEmpty() && !byWmClass_.contains(p.wmClass.toLower()))
                byWmClass_.insert(p.wmClass.toLower(), e);
            const QString id = e.id.toLower();
            if (!byId_.contains(id))
                byId_.insert(id, e);
            // For example, the id org.gnome.Nautilus also answers to nautilus; an id without dots
            // adds nothing.
            const QString last = id.section(QLatin1Char('.'), -1);
            if (last != id && !byId_.contains(last))
                byId_.insert(last, e);
        }
    }
}

std::optional<DesktopEntryNames::Entry> DesktopEntryNames::find(const QString& instance, const QString& klass)
{
    refreshIfStale();
    const QString k = klass.toLower(), i = instance.toLower();
    // Table order outranks key order: a StartupWMClass match on instance beats an id match on
    // class.
    for (const QHash<QString, Entry>* table : {&byWmClass_, &byId_}) {
        for (const QString& key : {k, i}) {
            if (key.isEmpty())
                continue;
            if (auto it = table->constFind(key); it != table->constEnd())
                return *it;
        }
    }
    return std::nullopt;
}
