/*
 * Turns a session's step marks into files in the notes folder: a Markdown list, a JSON file and a
 * cropped screenshot per step. stepText and stepImageName supply the text and file name for each
 * step, so all three outputs name a step the same way, numbered from 1. writeStepFiles makes the
 * folder, writes the crops first and then sop.md and repro.json, each through writeFileAtomic.
 */
#include "app/StepFiles.h"
#include "core/JsonFile.h"
#include "core/PrivateFolder.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QByteArray jsonString(const QString& text)
{
    // The compact form of a one-item array is the quoted, escaped string inside brackets. mid(1,
    // size - 2) keeps only the quoted string.
    const QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);   // drop the array's brackets
}

} // namespace

QString stepText(const QPoint& mark)
{
    return QStringLiteral("Pin at %1,%2").arg(mark.x()).arg(mark.y());
}

QString stepImageName(int n)
{
    return QStringLiteral("step-%1.png").arg(n);
}

QByteArray sopMarkdown(const QList<QPoint>& marks)
{
    // A title line and a blank line come first. Each step then adds its numbered text, a blank
    // line, the image link and another blank line.
    QStringList lines{QStringLiteral("# Quillfen steps"), QString()};
    for (int i = 0; i < marks.size(); ++i) {
        lines << QString::number(i + 1) + QStringLiteral(". ") + stepText(marks[i]) << QString()
              << QStringLiteral("![](") + stepImageName(i + 1) + QLatin1Char(')') << QString();
    }
    return lines.join(QLatin1Char('\n')).toUtf8();
}

QByteArray reproJson(const QList<QPoint>& marks)
{
    // QJsonDocument sorts keys; this file keeps them in the order they are built.
    QByteArray out = "{\n    \"schema\": \"quillfen-steps-v1\",\n    \"steps\": [";
    for (int i = 0; i < marks.size(); ++i) {
        const QPoint& m = marks[i];
        // The comma goes before every step after the first, so no comma trails the last one.
        out += i == 0 ? "\n" : ",\n";
        out += "        {\n";
        out += "            \"n\": " + QByteArray::number(i + 1) + ",\n";
        out += "            \"x_px\": " + QByteArray::number(m.x()) + ",\n";
        out += "            \"y_px\": " + QByteArray::number(m.y()) + ",\n";
        out += "            \"note\": " + jsonString(stepText(m)) + ",\n";
        out += "            \"shot\": " + jsonString(stepImageName(i + 1)) + "\n";
        out += "        }";
    }
    // With no marks, the output reads "steps": [] on a single line.
    out += marks.isEmpty() ? "]\n}\n" : "\n    ]\n}\n";
    return out;
}

QRect stepCropRect(const QPoint& mark, const QSize& imageSize)
{
    // Mark (1900, 1000) on a 1920x1080 shot gives (1660, 840, 480, 320), which is cut to 260x240.
    // Mark (100, 50) gives a full 480x320 crop at (0, 0).
    const QRect crop(qMax(mark.x() - 240, 0), qMax(mark.y() - 160, 0), 480, 320);
    return crop.intersected(QRect(QPoint(0, 0), imageSize));
}

void writeStepFiles(const QList<QPoint>& marks, const std::optional<QImage>& shot, const QString& notesDir)
{
    if (marks.isEmpty())
        return;
    const QDir dir(notesDir);
    makePrivateFolder(notesDir);
    if (shot && !shot->isNull()) {
        for (int i = 0; i < marks.size(); ++i) {
            const QRect crop = stepCropRect(marks[i], shot->size());
            // A mark outside the image gets no crop, but its step still appears in sop.md and
            // repro.json.
            if (crop.isEmpty())
                continue;
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // The PNG is encoded in memory first, so a failed encode writes no file.
            if (shot->copy(crop).save(&buffer, "PNG"))
                writeFileAtomic(dir.filePath(stepImageName(i + 1)), png, true);
        }
    }
    // This is written even when every crop failed.
    writeFileAtomic(dir.filePath(QStringLiteral("sop.md")), sopMarkdown(marks), true);
    writeFileAtomic(dir.filePath(QStringLiteral("repro.json")), reproJson(marks), true);
}
