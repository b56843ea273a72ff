/*
 * Builds the team dialog and its follow-up alerts from localized keys. The prompt's info line and
 * buttons depend on whether the sync choice counts as connected. Each alert has a single OK
 * button.
 */
#include "app/JoinTeamTexts.h"
#include "core/Localization.h"

namespace {
QString text(const char* key)
{
    return quillfenText(QLatin1String(key));
}

QString withMember(const QString& name, const QString& member)
{
    // For example, "alpha" and "bob" give "alpha (bob)"; an empty member leaves the name alone.
    return member.isEmpty() ? name : name + QStringLiteral(" (") + member + u')';
}

AlertSpec single(const QString& message, const QString& informative)
{
    return {message, informative, {text("dlg.ok")}};
}
} // namespace

bool teamConnected(const SyncChoice& choice)
{
    return choice.mode == QLatin1String("server") && !choice.hosts.isEmpty();
}

TextPromptSpec joinTeamPrompt(const SyncChoice& choice, const QString& member, const std::optional<QString>& clipToken)
{
    const bool connected = teamConnected(choice);
    // Only the first host is shown, followed by the project and member, e.g. "<connected>: h1 ·
    // alpha (bob)".
    QString info = connected ? text("menu.team.connected") + QStringLiteral(": ") + choice.hosts.first()
                                   + QStringLiteral(" \u00b7 ") + withMember(choice.project, member)
                             : text("dlg.team.local");
    info += u'\n' + text("dlg.team.prompt");
    if (clipToken)
        info += QStringLiteral("\n\n\u2713 ") + text("dlg.team.clip");

    TextPromptSpec spec;
    spec.alert.message = text("dlg.team.title");
    spec.alert.informative = info;
    spec.alert.buttons = {text("dlg.team.connect"), text("cancel")};
    // Disconnect comes third, at index 2, which runJoinTeamDialog checks together with
    // teamConnected.
    if (connected)
        spec.alert.buttons << text("dlg.team.disconnect");
    spec.placeholder = QStringLiteral("PXT1....");
    // A clipboard token prefills the text field; with none the field starts empty.
    spec.text = clipToken.value_or(QString());
    return spec;
}

AlertSpec joinedTeamAlert(const TeamInvitePayload& p)
{
    // With no name the role stands alone; otherwise it is name (role), and an empty role leaves
    // just the name.
    const QString who = p.name.isEmpty() ? p.role : withMember(p.name, p.role);
    return single(text("dlg.team.ok"), p.url + u'\n' + p.project + QStringLiteral(" \u00b7 ") + who);
}

AlertSpec badInviteAlert()
{
    return single(text("dlg.team.bad"), text("dlg.team.bad_hint"));
}

AlertSpec leftTeamAlert()
{
    return single(text("dlg.team.title"), text("dlg.team.left"));
}

AlertSpec teamSaveFailedAlert(TeamSaveResult result)
{
    // Any result other than StoreFailed gets the file hint.
    return single(text("dlg.team.fail"),
                  text(result == TeamSaveResult::StoreFailed ? "dlg.team.fail_store" : "dlg.team.fail_file"));
}
