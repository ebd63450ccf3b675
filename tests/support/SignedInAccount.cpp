/*
 * Builds AuthConfig values for an account that is already signed in and writes them to auth.json
 * in the application folder, with the secret keys passed to toJson. Optionally it then loads them
 * into an AuthManager. writeAndShare installs a process-wide manager backed by a
 * MemorySecretStore. writeAndTakeOver runs a temporary manager against the caller's store until
 * its secrets are flushed there. awaitTask blocks until each coroutine finishes, so callers see
 * the finished state.
 */
#include "support/SignedInAccount.h"

#include "DriveEmulator.h"
#include "account/AuthManager.h"
#include "account/TokenExpiry.h"
#include "support/AwaitTask.h"
#include "support/MemorySecretStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

SignedInAccount SignedInAccount::withPlaceholders() {
    SignedInAccount account;
    account.config.clientId = QStringLiteral("123456789012-exampleclientid.apps.googleusercontent.com");
    account.config.clientSecret = QStringLiteral("GOCSPX-example-placeholder-secret");
    account.config.refreshToken = QStringLiteral("refresh-placeholder");
    return account;
}

// The tokens come from the emulator, so it accepts them. The expiry is now plus expiresIn seconds,
// in TokenExpiry's format.
SignedInAccount SignedInAccount::mintedBy(DriveEmulator& emulator) {
    const DriveEmulator::Tokens tokens = emulator.mintTokens();
    SignedInAccount account;
    account.config.clientId = DriveEmulator::defaultClientId();
    account.config.clientSecret = DriveEmulator::defaultClientSecret();
    account.config.accessToken = tokens.accessToken;
    account.config.refreshToken = tokens.refreshToken;
    account.config.tokenExpiry = TokenExpiry::format(double(QDateTime::currentSecsSinceEpoch() + tokens.expiresIn));
    return account;
}

bool SignedInAccount::write(const QString& applicationFolder) const {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(applicationFolder))
        return false;
    QFile file(applicationFolder + QStringLiteral("/auth.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QStringList& secrets = AuthConfig::secretKeys();
    const QByteArray json = config.toJson(QSet<QString>(secrets.cbegin(), secrets.cend()));
    // A short write counts as failure.
    return file.write(json) == json.size();
}

bool SignedInAccount::writeAndShare(const QString& applicationFolder) const {
    if (!write(applicationFolder))
        return false;
    // Replaces the process-wide AuthManager; awaiting ready() means it has finished loading before
    // the caller goes on.
    AuthManager::setSharedForTesting(std::make_unique<AuthManager>(std::make_shared<MemorySecretStore>()));
    awaitTask(AuthManager::shared().ready());
    return true;
}

bool SignedInAccount::writeAndTakeOver(const QString& applicationFolder, std::shared_ptr<SecretStore> store) const {
    if (!write(applicationFolder))
        return false;
    // The manager is local and is destroyed on return, so afterwards only the given store holds
    // what it flushed. The && means a failed flush reports false without checking sign-in.
    AuthManager manager(std::move(store));
    awaitTask(manager.ready());
    return awaitTask(manager.flushSecrets()) && manager.isAuthenticated();
}
