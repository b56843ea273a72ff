#pragma once
#include "platform/CredentialStore.h"

// Secrets in the desktop's Secret Service (through QtKeychain). Each call waits for its answer in a local
// event loop that lets no user input through; a keyring that does not answer in time counts as an error.
class LinuxCredentialStore : public CredentialStore {
public:
    Result read(const QString& service, const QString& account) override;
    Status write(const QString& service, const QString& account, const QString& secret) override;
    Status remove(const QString& service, const QString& account) override;

    static constexpr int kTimeoutMs = 15'000;
};
