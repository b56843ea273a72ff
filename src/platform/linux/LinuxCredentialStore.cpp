/*
 * Reads, writes and removes secrets through QtKeychain jobs, each run to completion by runJob in a
 * local event loop bounded by kTimeoutMs. remove() reads first so a missing entry is reported as
 * NotFound.
 */
#include "platform/linux/LinuxCredentialStore.h"
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
// Starts the job and waits for it. The job deletes itself once it has finished, also after a time-out.
CredentialStore::Status runJob(QKeychain::Job* job, QString* secretOut = nullptr)
{
    // Auto-delete is off because the deleteLater connection below frees the job once it finishes.
    // The insecure fallback is off so no secret goes to plain storage.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    CredentialStore::Status status = CredentialStore::Status::Error;
    // The handler's context is the local loop, so a job that finishes after runJob returned no
    // longer writes into its locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
        finished = true;
        switch (j->error()) {
        case QKeychain::NoError:
            status = CredentialStore::Status::Ok;
            if (secretOut) {
                if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j))
                    *secretOut = r->textData();
            }
            break;
        case QKeychain::EntryNotFound:
            status = CredentialStore::Status::NotFound;
            break;
        default:
            status = CredentialStore::Status::Error;
            break;
        }
        loop.quit();
    });
    QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    QTimer::singleShot(LinuxCredentialStore::kTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that finished during start() skips the loop.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A time-out before finished reads as Error.
    return finished ? status : CredentialStore::Status::Error;
}
} // namespace

CredentialStore::Result LinuxCredentialStore::read(const QString& service, const QString& account)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    Result r;
    r.status = runJob(job, &r.secret);
    // The secret is cleared for every status other than Ok.
    if (r.status != Status::Ok)
        r.secret.clear();
    return r;
}

CredentialStore::Status LinuxCredentialStore::write(const QString& service, const QString& account, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setTextData(secret);
    return runJob(job);
}

CredentialStore::Status LinuxCredentialStore::remove(const QString& service, const QString& account)
{
    // The Secret Service reports no error for deleting nothing; ask first so that "none stored" shows.
    const Status present = read(service, account).status;
    // NotFound and Error are returned without attempting a delete.
    if (present != Status::Ok)
        return present;
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    return runJob(job);
}
