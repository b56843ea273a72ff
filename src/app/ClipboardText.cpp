/*
 * Reads the clipboard text through a replaceable reader: a function-local static holds the test
 * reader, and an empty one falls back to the system clipboard.
 */
#include "app/ClipboardText.h"
#include <QClipboard>
#include <QGuiApplication>

namespace {
std::function<QString()>& readerSlot()
{
    static std::function<QString()> reader;
    return reader;
}
} // namespace

QString readClipboardText()
{
    if (readerSlot())
        return readerSlot()();
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

void setClipboardReader(std::function<QString()> reader)
{
    readerSlot() = std::move(reader);
}
