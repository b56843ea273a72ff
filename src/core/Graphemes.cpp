/*
 * Counts and cuts text by user-perceived characters using Qt's grapheme boundary finder, so a cut
 * never splits a character.
 */
#include "core/Graphemes.h"
#include <QTextBoundaryFinder>

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary after the start closes one grapheme.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString firstGraphemes(const QString& text, int max, bool* wasCut)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype pos = 0;
    while (count < max) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        pos = next;
        ++count;
    }
    // pos rests on the last boundary reached; a max of 0 or less leaves pos at 0, so non-empty
    // text is cut to empty and reported as cut.
    const bool cut = pos < text.size();
    if (wasCut)
        *wasCut = cut;
    return cut ? text.left(pos) : text;
}
