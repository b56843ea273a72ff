#pragma once
#include "platform/CredentialStore.h"
#include <QString>
#include <optional>

// The team server token in the credential store: one item, never in a file. Every call waits for the store
// (a nested event loop on Linux), so callers read it once, where a request needs it.
std::optional<QString> storedTeamToken();   // none when the store holds none or cannot be read
CredentialStore::Status storeTeamToken(const QString& token);
CredentialStore::Status removeTeamToken();
