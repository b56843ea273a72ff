/*
 * Fake keyring that keeps secrets in one hash keyed by "service/account". Setting `broken` makes
 * each call report Error, and `reads` counts read calls so tests can see how often the keyring was
 * asked.
 */
#pragma once
#include "platform/CredentialStore.h"
#include <QHash>

class FakeCredentialStore : public CredentialStore {
public:
    QHash<QString, QString> secrets;   // "service/account" -> secret
    bool broken = false;
    int reads = 0;   // each one would wait for the real keyring
    Result read(const QString& s, const QString& a) override
    {
        ++reads;
        // A broken store still counts the read before it fails.
        if (broken) return {Status::Error, {}};
        const auto it = secrets.constFind(s + QLatin1Char('/') + a);
        if (it == secrets.constEnd()) return {Status::NotFound, {}};
        return {Status::Ok, *it};
    }
    Status write(const QString& s, const QString& a, const QString& secret) override
    {
        if (broken) return Status::Error;
        secrets.insert(s + QLatin1Char('/') + a, secret);
        return Status::Ok;
    }
    Status remove(const QString& s, const QString& a) override
    {
        if (broken) return Status::Error;
        // Removing a key that holds nothing reports NotFound.
        return secrets.remove(s + QLatin1Char('/') + a) ? Status::Ok : Status::NotFound;
    }
};
