#pragma once

#include "account/AuthConfig.h"
#include "account/AuthError.h"
#include "common/FileStamp.h"

#include <QCoro/QCoroTask>
#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

class OAuthCallbackListener;
class SecretStore;

// The one owner of the Google account and the sync settings: client credentials, tokens, the token expiry and the
// three settings. Settings and the expiry live in auth.json (0600) in the application folder, the secrets in the
// secret store. Lives on the main thread.
//
// Every process of the machine shares auth.json and the secret store: a change writes only the members it changed,
// into the file as it stands under the folder's lock; a change made by another process is taken in when the folder
// reports it (a sign-in or sign-out there re-reads the secrets and republishes). A token answer that arrives after a
// sign-out or a new sign-in is dropped.
//
// The secret store answers asynchronously: the published state is computed once the secrets are loaded
// (isReady(), ready()). Operations that need a token wait for that themselves.
class AuthManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool hasClientCredentials READ hasClientCredentials NOTIFY hasClientCredentialsChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY userEmailChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY readyChanged)
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY isSigningInChanged)
    // Google refused the stored sign-in (revoked, or expired): the tokens are gone and the user must sign in again.
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY needsSignInChanged)

public:
    // Seconds since 1970-01-01 00:00 UTC; injected so tests never wait for a token to age.
    using Clock = std::function<double()>;
    // Shows the authorization URL to the user (opens the browser, prints it, ...); false when no browser could be
    // started, so the front end offers the URL itself.
    using BrowserOpener = std::function<bool(const QUrl&)>;

    // The sign-in listens here, or on any free loopback port when another program holds it (Google accepts any
    // loopback port for desktop clients); the redirect URI names the port in use.
    static constexpr quint16 callbackPort = 8085;
    static QString redirectUri(quint16 port = callbackPort); // http://127.0.0.1:8085/oauth/callback

    // The process-wide instance, created on first use with the secret store in force (SecretStoreChoice).
    static AuthManager& shared();
    // Tests replace the process-wide instance (nullptr: the next shared() creates a fresh one).
    static void setSharedForTesting(std::unique_ptr<AuthManager> manager);

    explicit AuthManager(std::shared_ptr<SecretStore> secretStore, QObject* parent = nullptr);
    ~AuthManager() override;

    // Published account state.
    bool isAuthenticated() const { return m_isAuthenticated; }
    bool hasClientCredentials() const { return m_hasClientCredentials; }
    QString userEmail() const { return m_userEmail.value_or(QString()); }
    bool hasUserEmail() const { return m_userEmail.has_value(); }
    // The signed-in Google account's stable id (about.get's user.permissionId); empty until it was asked for.
    QString accountId() const { return m_config.accountId.value_or(QString()); }
    // The account's id, asked of Drive (about.get) the first time after a sign-in and kept with the e-mail address.
    // Throws AuthError when there is no valid sign-in, and what the request throws when Drive cannot answer.
    QCoro::Task<QString> accountIdentity();
    bool isSigningIn() const { return m_signInsRunning > 0; }
    bool needsSignIn() const { return m_needsSignIn; }

    // True once the secrets were loaded (or taken over from the file) and the state published.
    bool isReady() const { return m_ready; }
    QCoro::Task<> ready();

    QString storagePath() const { return m_storagePath; }
    const AuthConfig& config() const { return m_config; }

    void checkCredentialsStatus();

    // Both values trimmed of whitespace; an all-blank value is stored as an empty string. Republishes.
    void saveClientCredentials(const QString& clientId, const QString& clientSecret);
    // One credential at a time (trimmed, republishes), for front ends that ask for them separately.
    void setClientId(const QString& clientId);
    void setClientSecret(const QString& clientSecret);
    std::optional<QString> getClientId() const { return m_config.clientId; }
    std::optional<QString> getClientSecret() const { return m_config.clientSecret; }

    // Forgets tokens, expiry and e-mail; keeps credentials and settings.
    void signOut();

    QString getTargetFolder() const;           // trimmed, or "DJI_Media"
    void setTargetFolder(const QString& text); // stores the trimmed text
    bool getCreateDateSubfolder() const;       // or true
    void setCreateDateSubfolder(bool flag);
    qint64 getMinVideoSizeMB() const;         // or 10
    void setMinVideoSizeMB(qint64 megabytes); // at least 1
    // Megabytes (10^6 bytes) per second, 0 = unlimited; a setter clamps to 0...maxUploadSpeedLimitMBps, and a
    // positive limit to at least minUploadSpeedLimitMBps (a tiny limit never turns into none).
    static constexpr double maxUploadSpeedLimitMBps = 10000;
    static constexpr double minUploadSpeedLimitMBps = 0.01;
    double getUploadSpeedLimitMBps() const; // or 0
    void setUploadSpeedLimitMBps(double megabytesPerSecond);
    // How long a run waits out a Drive outage (5xx, no connection, rate limits) before the file fails; minutes,
    // 0...maxOutageWaitMinutes, default 30.
    static constexpr double defaultOutageWaitMinutes = 30;
    static constexpr double maxOutageWaitMinutes = 24 * 60;
    double getOutageWaitMinutes() const;
    void setOutageWaitMinutes(double minutes);

    // Sign-in: PKCE, the browser, the loopback listener on 127.0.0.1:8085, the code exchange, then republishes.
    // Throws AuthError or NetworkError. A new sign-in ends one still waiting for the browser (userCancelled).
    QCoro::Task<> startAuthorization();
    // Ends a sign-in that waits for the browser with userCancelled; nothing when none waits.
    void cancelAuthorization();

    // An access token valid for at least another 60 seconds, refreshed when needed. A token endpoint that fails
    // for now (5xx, 429, no connection) is tried again a few times, then AuthError::tokenServiceUnavailable or the
    // NetworkError is thrown and the sign-in stays. Google refusing the refresh token (invalid_grant), or no refresh
    // token for an expired access token, clears the tokens and throws AuthError::signInExpired (needsSignIn).
    // Throws AuthError::notAuthenticated when there never was a sign-in.
    QCoro::Task<QString> getValidAccessToken();
    // A new access token whatever the stored expiry says: Drive refused the current one (revoked, clock skew).
    QCoro::Task<QString> refreshAccessToken();

    void setBrowserOpener(BrowserOpener opener) { m_browserOpener = std::move(opener); }
    // The language of the pages the browser shows at the end of a sign-in; empty: the interface language.
    void setPageLanguage(std::function<bool()> english) { m_pagesInEnglish = std::move(english); }
    void setClock(Clock clock);
    // The waits between tries of the token endpoint; tests make them instant.
    void setRetryWait(std::function<QCoro::Task<void>(double seconds)> wait) { m_retryWait = std::move(wait); }

    // Waits until every secret-store write issued so far has finished. False when the store refused any of them
    // (the values then last for this run only).
    QCoro::Task<bool> flushSecrets();

Q_SIGNALS:
    void isAuthenticatedChanged();
    void hasClientCredentialsChanged();
    void userEmailChanged();
    void accountIdChanged();
    void readyChanged();
    void isSigningInChanged();
    void needsSignInChanged();
    // Target folder, date subfolders or junk threshold changed.
    void settingsChanged();
    // Emitted after the sign-in opened its listener, with the URL handed to the browser opener and whether a
    // browser was started (false as well when no opener is installed).
    void authorizationUrlReady(const QUrl& url, bool browserOpened);
    void secretOperationsDrained();

private:
    std::optional<QString> getSecureItem(const QString& key) const;
    void setSecureItem(const QString& key, const QString& value);
    void deleteSecureItem(const QString& key);
    // Writes the named auth.json members (and any a failed write left) into the file as it stands.
    void saveConfig(const QStringList& changedFileKeys);
    void reloadIfChangedElsewhere();
    // Takes in the file's values of every member this process has no unsaved change of.
    void takeInFromFile(const QJsonObject& file);
    QCoro::Task<bool> rereadSecrets();
    QCoro::Task<bool> refreshTokenStillCurrent(QString sent);

    QCoro::Task<> loadSecrets(AuthConfig fileConfig);
    void enqueueSecretOperation(std::function<QCoro::Task<bool>()> operation, const QString& key);
    QCoro::Task<> runSecretOperations();

    QCoro::Task<> exchangeCodeForTokens(QString code, QString verifier, QString clientId, QString clientSecret,
                                        QString redirect, quint64 epoch);
    double now() const;
    QCoro::Task<QString> accessToken(bool forceRefresh);
    // Forgets the refused tokens and marks the account as needing a new sign-in.
    void markSignInExpired();

    std::shared_ptr<SecretStore> m_secretStore;
    QString m_storagePath;
    AuthConfig m_config;
    Clock m_clock;
    BrowserOpener m_browserOpener;
    std::function<QCoro::Task<void>(double seconds)> m_retryWait;
    std::function<bool()> m_pagesInEnglish;

    bool m_isAuthenticated = false;
    bool m_hasClientCredentials = false;
    bool m_needsSignIn = false;
    std::optional<QString> m_userEmail;
    QString m_publishedAccountId;

    bool m_ready = false;
    // Secrets from the file that the store has not accepted yet; they stay in the file meanwhile.
    QSet<QString> m_secretsKeptInFile;
    // Secret keys changed since start-up; loading must not overwrite them with older stored values.
    QSet<QString> m_secretsChangedSinceStart;

    struct SecretOperation {
        QString key;
        std::function<QCoro::Task<bool>()> run;
    };
    std::deque<SecretOperation> m_secretOperations;
    bool m_secretOperationsRunning = false;
    QSet<QString> m_refusedSecretKeys;

    QPointer<OAuthCallbackListener> m_activeListener;
    int m_signInsRunning = 0;
    // Bumped by every sign-out and sign-in: a token answer for an older value is dropped.
    quint64 m_accountEpoch = 0;

    FileStamp m_seenStamp;           // the version of auth.json last read or written here
    QSet<QString> m_unsavedFileKeys; // auth.json members changed here and not yet written
    QFileSystemWatcher m_watcher;
    QTimer m_folderTimer;
};
