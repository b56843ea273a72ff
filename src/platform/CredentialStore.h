/*
 * Interface for keeping a secret per service and account pair; each call answers Ok, NotFound or
 * Error.
 */
#pragma once
#include <QString>

class CredentialStore {
public:
    enum class Status { Ok, NotFound, Error };
    struct Result {
        /* A default Result reports Error with an empty secret. */
        Status status = Status::Error;
        QString secret;
    };
    virtual ~CredentialStore() = default;
    virtual Result read(const QString& service, const QString& account) = 0;
    virtual Status write(const QString& service, const QString& account, const QString& secret) = 0;
    virtual Status remove(const QString& service, const QString& account) = 0;
};
