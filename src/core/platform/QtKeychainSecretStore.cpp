/*
 * Implements SecretStore over qtkeychain jobs. Each call builds a job for the store's service and
 * the key, waits for its finished signal and then reads the error and data off the job. A missing
 * entry counts as no value for read and as success for remove, and it is not logged. Other errors
 * are logged as warnings.
 */
#include "platform/QtKeychainSecretStore.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

#include <memory>

// Only critical messages of this category are enabled by default, so the warnings below show only
// once the category is enabled.
Q_LOGGING_CATEGORY(lcSecrets, "tidemark.secrets", QtCriticalMsg)

namespace {

struct JobDeleter {
    // deleteLater defers the deletion to the event loop instead of deleting the job at once.
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobType> std::unique_ptr<JobType, JobDeleter> makeJob(const QString& service, const QString& key) {
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    // With auto-delete off, the job stays alive after finished so that its error and data can
    // still be read.
    job->setAutoDelete(false);
    // Never fall back to a plain-text file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs the job and waits for it; the outcome is read from the job afterwards.
QCoro::Task<> run(QKeychain::Job* job) {
    // The finished signal is awaited from before start, so a job that finishes at once is not
    // missed.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

} // namespace

QtKeychainSecretStore::QtKeychainSecretStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> QtKeychainSecretStore::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    if (job->error() != QKeychain::EntryNotFound)
        qCWarning(lcSecrets) << "reading" << key << "failed:" << job->errorString();
    co_return std::nullopt;
}

QCoro::Task<bool> QtKeychainSecretStore::write(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError)
        co_return true;
    qCWarning(lcSecrets) << "storing" << key << "failed:" << job->errorString();
    co_return false;
}

QCoro::Task<bool> QtKeychainSecretStore::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return true;
    qCWarning(lcSecrets) << "removing" << key << "failed:" << job->errorString();
    co_return false;
}
