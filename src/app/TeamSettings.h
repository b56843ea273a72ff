#pragma once
#include "app/SyncChoice.h"
#include "app/TeamInvite.h"
#include <optional>

// Whether the team token is looked up in the credential store. Only requests to a team server need it;
// the menu, the dialog and the note's project do not, and the lookup waits for the store.
enum class TeamTokenRead { Skip, FromStore };

// The sharing choice in force, read anew from settings.json, the environment and (when asked and the mode is
// "server") the credential store. Main thread. Background work gets a copy.
SyncChoice syncChoice(TeamTokenRead token);
// The member name stored at the last join, trimmed; empty when there is none.
QString savedTeamMember();

enum class TeamSaveResult { Saved, StoreFailed, FileFailed };
// A payload joins that team, none leaves it. A join whose token the store refuses changes nothing.
TeamSaveResult saveTeamSettings(const std::optional<TeamInvitePayload>& payload);
