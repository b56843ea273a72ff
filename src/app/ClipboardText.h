#pragma once
#include <QString>
#include <functional>

// The clipboard's plain text, empty when it holds none.
QString readClipboardText();
// Tests give the text in place of the system clipboard; an empty reader puts the clipboard back.
void setClipboardReader(std::function<QString()> reader);
