#pragma once
#include <QString>
#include <functional>
#include <optional>

// The folder panel's fixed texts: its confirm button and the message naming the target.
QString projectFolderPrompt();
QString projectFolderMessage(const QString& target);

// Asks the user, in a modal folder panel, which local project folder the target belongs to; none when the
// panel is cancelled or nothing is chosen.
std::optional<QString> askProjectFolder(const QString& target);

// What askProjectFolder shows the user. Tests install an answer; an empty function restores the panel.
using ProjectFolderAsker = std::function<std::optional<QString>(const QString& prompt, const QString& message)>;
void setProjectFolderAsker(ProjectFolderAsker asker);
