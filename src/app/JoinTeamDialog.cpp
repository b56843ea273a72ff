/*
 * Runs the team dialog from start to end. It reads the sync choice without the team token and
 * offers any invitation found on the clipboard. It then saves a parsed invitation or clears the
 * team settings, refreshes the menu and reports the outcome.
 */
#include "app/JoinTeamDialog.h"
#include "app/ClipboardText.h"
#include "app/JoinTeamTexts.h"
#include "app/TeamSettings.h"

void runJoinTeamDialog(const std::function<void()>& menuChanged)
{
    const SyncChoice choice = syncChoice(TeamTokenRead::Skip);
    const TextPromptAnswer answer =
        showTextPrompt(joinTeamPrompt(choice, savedTeamMember(), extractTeamInvite(readClipboardText())));

    // Button indexes follow joinTeamPrompt's order: 0 connect, 1 cancel (which does nothing here),
    // 2 disconnect.
    if (answer.button == 0) {
        const std::optional<TeamInvitePayload> payload = parseTeamInvite(answer.text);
        if (!payload) {
            showAlert(badInviteAlert());
            return;
        }
        const TeamSaveResult saved = saveTeamSettings(payload);
        menuChanged();
        showAlert(saved == TeamSaveResult::Saved ? joinedTeamAlert(*payload) : teamSaveFailedAlert(saved));
    } else if (answer.button == 2 && teamConnected(choice)) {
        const TeamSaveResult saved = saveTeamSettings(std::nullopt);
        menuChanged();
        showAlert(saved == TeamSaveResult::Saved ? leftTeamAlert() : teamSaveFailedAlert(saved));
    }
}
