#pragma once
#include <functional>

// The team row's dialog: join with a pasted invitation, or leave the team, and say how it went. Reads the
// clipboard for an invitation first. menuChanged runs after every save, before the follow-up alert.
void runJoinTeamDialog(const std::function<void()>& menuChanged);
