#pragma once
#include "app/AlertSeam.h"
#include "app/SyncChoice.h"
#include "app/TeamInvite.h"
#include "app/TeamSettings.h"
#include "app/TextPromptSeam.h"
#include <optional>

// The join dialog and its follow-up alerts, in the current language.

// Joined: the mode is "server" and at least one server is named.
bool teamConnected(const SyncChoice& choice);
// Buttons: connect, cancel, and disconnect when connected. clipToken: the token found on the clipboard.
TextPromptSpec joinTeamPrompt(const SyncChoice& choice, const QString& member, const std::optional<QString>& clipToken);
AlertSpec joinedTeamAlert(const TeamInvitePayload& payload);
AlertSpec badInviteAlert();
AlertSpec leftTeamAlert();
AlertSpec teamSaveFailedAlert(TeamSaveResult result);
