#pragma once
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

// Word recall against a ground-truth file of the fixtures' format: one text run a line, "PIXEL_SIZE<TAB>TEXT".
// Recall is the share of the ground truth's words (as a multiset) found among the recognised words.
namespace wordrecall {

inline QStringList words(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

inline QStringList truthWords(const QString& path)
{
    QFile f(path);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        out += words(tab >= 0 ? line.mid(tab + 1) : line);
    }
    return out;
}

inline double recall(const QStringList& truth, const QStringList& found)
{
    if (truth.isEmpty())
        return 0;
    QHash<QString, int> have;
    for (const QString& w : found)
        ++have[w];
    int hit = 0;
    for (const QString& w : truth) {
        auto it = have.find(w);
        if (it != have.end() && *it > 0) {
            --*it;
            ++hit;
        }
    }
    return double(hit) / double(truth.size());
}

// Words missing from found, for diagnostics.
inline QStringList missing(const QStringList& truth, const QStringList& found)
{
    QHash<QString, int> have;
    for (const QString& w : found)
        ++have[w];
    QStringList out;
    for (const QString& w : truth) {
        auto it = have.find(w);
        if (it != have.end() && *it > 0)
            --*it;
        else
            out << w;
    }
    return out;
}

} // namespace wordrecall
