/*
 * Keeps the team token as a single credential-store item under fixed service and account names.
 * Each call looks up the platform's store, and a missing store counts as Error, or as no token
 * when reading.
 */
#include "app/TeamToken.h"
#include "core/Log.h"
#include "platform/Platform.h"

namespace {
const QString service = QStringLiteral("Quillfen team server");
const QString account = QStringLiteral("team-token");

CredentialStore* store()
{
    return Platform::instance().credentialStore.get();
}
} // namespace

std::optional<QString> storedTeamToken()
{
    CredentialStore* s = store();
    if (!s)
        return std::nullopt;
    const CredentialStore::Result r = s->read(service, account);
    // Only a read error is logged; a missing item quietly gives none.
    if (r.status == CredentialStore::Status::Error)
        quillfenLog(QStringLiteral("quillfen: the keyring could not be read for the team token"));
    // An empty stored secret counts as no token.
    if (r.status != CredentialStore::Status::Ok || r.secret.isEmpty())
        return std::nullopt;
    return r.secret;
}

CredentialStore::Status storeTeamToken(const QString& token)
{
    CredentialStore* s = store();
    return s ? s->write(service, account, token) : CredentialStore::Status::Error;
}

CredentialStore::Status removeTeamToken()
{
    CredentialStore* s = store();
    return s ? s->remove(service, account) : CredentialStore::Status::Error;
}
