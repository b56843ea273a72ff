#pragma once
#include <QJsonObject>
#include <QString>

// A note as a Markdown task list: a title, an empty line, then one line per pin and per annotation, ticked
// when its status is "confirmed". Ends with a line feed.
QString checklistText(const QJsonObject& note);
