/*
 * Redacts a finished session in place: the screenshot first, then the marks' texts and the window
 * title, all with one freshly built rule list. The screenshot is mosaicked over text boxes that a
 * rule changes and over detected faces, then written back over its PNG. When text recognition has
 * not finished, or the write fails, the image and its file are removed instead. One rule list
 * serves every call, so each rule logs a spent match budget at most once per session.
 */
#include "app/Redactor.h"
#include "app/NoteDocument.h"
#include "app/OcrNear.h"
#include "app/RedactMosaic.h"
#include "app/ShotFile.h"
#include "core/Home.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include <QFile>
#include <QJsonObject>

namespace {
void redactText(QString& text, QList<RedactRule>& regs)
{
    text = redactString(text, regs);
}

void redactText(std::optional<QString>& text, QList<RedactRule>& regs)
{
    if (text)
        redactText(*text, regs);
}

// Page texts reach the note as they are: every text value goes through the rules, numbers stay.
void redactPage(std::optional<QJsonObject>& page, QList<RedactRule>& regs)
{
    if (!page)
        return;
    // Only top-level string values are rewritten; nested arrays and objects stay as they are.
    for (auto it = page->begin(); it != page->end(); ++it)
        if (it.value().isString())
            it.value() = redactString(it.value().toString(), regs);
}

void redactMarks(QList<ActionItem>& items, QList<RedactRule>& regs, const SessionState& s)
{
    for (ActionItem& item : items) {
        if (auto* pin = std::get_if<PinRecord>(&item)) {
            // The note builder would fill a waiting pin from the recognised texts; fill it here, so that text
            // goes through the rules too.
            if (pin->ocrNearby.isEmpty() || pin->ocrNearby == ocrPlaceholder())
                pin->ocrNearby = ocrNearText(s.ocrItems, s.ocrDone, pin->x, pin->y, 220, 8);
            redactText(pin->ocrNearby, regs);
            redactText(pin->note, regs);
            redactText(pin->windowTitle, regs);
            redactText(pin->anchorKey, regs);
            redactPage(pin->pageInfo, regs);
        } else if (auto* label = std::get_if<TextRecord>(&item)) {
            redactText(label->text, regs);
        } else if (auto* box = std::get_if<BoxRecord>(&item)) {
            redactText(box->note, regs);
        }
    }
}

// Takes the screenshot out of the session and off the disk.
void dropScreenshot(SessionState& s)
{
    // The image goes first; a file that cannot be removed is logged, but its path is still cleared
    // from the session.
    s.shotCG.reset();
    if (s.shotURL && QFile::exists(*s.shotURL) && !QFile::remove(*s.shotURL))
        quillfenLog(QStringLiteral("quillfen: could not remove the unredacted screenshot ") + logSafe(*s.shotURL));
    s.shotURL.reset();
}

bool redactScreenshot(SessionState& s, QList<RedactRule>& regs)
{
    // Without finished recognition the text boxes are unknown and the mosaic would miss text, so
    // the screenshot is dropped rather than kept unredacted.
    if (!s.ocrDone) {
        quillfenLog(QStringLiteral("quillfen: text recognition had not finished; the screenshot is left out of "
                                   "the redacted session"));
        dropScreenshot(s);
        return false;
    }
    QList<QRectF> boxes = textRedactionBoxes(s.ocrItems, regs);
    // Faces are detected on the unredacted image, before pixelate replaces it.
    boxes += Redactor::faceRects(*s.shotCG);
    s.shotCG = pixelate(*s.shotCG, boxes);
    // A session without a file path keeps only the redacted image in memory.
    if (s.shotURL && !replaceShotFile(*s.shotCG, *s.shotURL)) {
        quillfenLog(QStringLiteral("quillfen: could not write the redacted screenshot; it is left out"));
        dropScreenshot(s);
        return false;
    }
    return true;
}
} // namespace

bool Redactor::redactEnabled()
{
    return settingSwitchOn(QStringLiteral("REDACT"), QStringLiteral("redact"));
}

QList<RedactRule> Redactor::redactPatterns()
{
    return buildRedactRules(quillfenHome());
}

QList<QRectF> Redactor::faceRects(const QImage& image)
{
    QList<QRectF> boxes;
    if (FaceDetector* detector = Platform::instance().faceDetector.get())
        for (const QRect& r : detector->detect(image))
            boxes.append(QRectF(r));
    return boxes;
}

bool Redactor::redactSession(SessionState& session, QList<ActionItem>& items)
{
    QList<RedactRule> regs = redactPatterns();
    // With no screenshot the result is complete and redactScreenshot is never called; texts are
    // redacted either way.
    const bool complete = !session.shotCG || redactScreenshot(session, regs);
    redactMarks(items, regs, session);
    redactText(session.windowInfo.title, regs);
    return complete;
}
