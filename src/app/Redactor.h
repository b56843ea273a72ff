#pragma once
#include "app/RedactRules.h"
#include "app/SessionState.h"
#include "core/ActionItem.h"
#include <QImage>
#include <QList>
#include <QRectF>

// Removes personal data from a finished session before its note is built: e-mail addresses, phone, order
// and money figures, the user's names and patterns become "[redacted]" in the marks' texts, and the
// screenshot becomes a mosaic over recognised texts that held such data and over faces. Nothing is kept
// between sessions: the setting and the rule files are read anew on every call.
class Redactor {
public:
    // QUILLFEN_REDACT "1" or "0" decides; otherwise "redact": true in settings.json.
    static bool redactEnabled();
    // The built-in rules, then the home folder's redact-names.txt and redact-patterns.txt.
    static QList<RedactRule> redactPatterns();
    // Face boxes of the platform's detector, in the image's pixels; none without a detector.
    static QList<QRectF> faceRects(const QImage& image);

    // Redacts the session's screenshot (image and PNG file) and the texts of its marks, in place. True when
    // redaction covered everything the note and the screenshot will hold; false when the screenshot had to
    // be left out instead (its texts were still unknown, or the redacted PNG could not replace the file):
    // then no unredacted screenshot stays on disk or in the session.
    static bool redactSession(SessionState& session, QList<ActionItem>& items);
};
