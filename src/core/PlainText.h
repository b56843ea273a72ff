#pragma once
#include <QString>

// A tooltip that shows its text exactly, whatever it holds: Qt renders a tooltip that looks like markup as
// rich text, so text from outside (an engine name from a settings file, a title) is escaped inside a rich-text
// frame that keeps its spaces and line breaks.
QString plainToolTip(const QString& text);
