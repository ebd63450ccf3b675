#pragma once

#include "account/AccountFile.h"
#include "account/AccountSecrets.h"
#include "account/AuthConfig.h"
#include "account/AuthError.h"
#include "account/SyncSettings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class OAuthCallbackListener;
class SecretStore;

// The one owner of the Google account: client credentials, the sign-in, tokens and their expiry, and the published
// account state; it owns the account file (auth.json, shared by every process), the secrets in the secret store and
// the sync settings kept beside them (settings()). Lives on the main thread.
//
// A sign-in or sign-out in another process re-reads the secrets and republishes. A token answer that arrives after a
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
    QString accountId() const { return config().accountId.value_or(QString()); }
    // The account's id, asked of Drive (about.get) the first time after a sign-in and kept with the e-mail address.
    // Throws AuthError when there is no valid sign-in, and what the request throws when Drive cannot answer.
    QCoro::Task<QString> accountIdentity();
    bool isSigningIn() const { return m_signInsRunning > 0; }
    bool needsSignIn() const { return m_needsSignIn; }

    // True once the secrets were loaded (or taken over from the file) and the state published.
    bool isReady() const { return m_ready; }
    QCoro::Task<> ready();

    // auth.json, and the account values in force (secrets included).
    QString storagePath() const { return m_file.path(); }
    const AuthConfig& config() const { return m_file.values(); }
    // Target folder, date subfolders, junk threshold, speed limit, outage wait.
    SyncSettings& settings() { return m_settings; }
    const SyncSettings& settings() const { return m_settings; }

    void checkCredentialsStatus();

    // Both values trimmed of whitespace; an all-blank value is stored as an empty string. Republishes.
    void saveClientCredentials(const QString& clientId, const QString& clientSecret);
    // One credential at a time (trimmed, republishes), for front ends that ask for them separately.
    void setClientId(const QString& clientId);
    void setClientSecret(const QString& clientSecret);
    std::optional<QString> getClientId() const { return config().clientId; }
    std::optional<QString> getClientSecret() const { return config().clientSecret; }

    // Forgets tokens, expiry and e-mail; keeps credentials and settings.
    void signOut();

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
    QCoro::Task<bool> flushSecrets() { return m_secrets.flush(); }

Q_SIGNALS:
    void isAuthenticatedChanged();
    void hasClientCredentialsChanged();
    void userEmailChanged();
    void accountIdChanged();
    void readyChanged();
    void isSigningInChanged();
    void needsSignInChanged();
    // Emitted after the sign-in opened its listener, with the URL handed to the browser opener and whether a
    // browser was started (false as well when no opener is installed).
    void authorizationUrlReady(const QUrl& url, bool browserOpened);

private:
    std::optional<QString> getSecureItem(const QString& key) const;
    void setSecureItem(const QString& key, const QString& value);
    void deleteSecureItem(const QString& key);
    QCoro::Task<bool> refreshTokenStillCurrent(QString sent);

    QCoro::Task<> exchangeCodeForTokens(QString code, QString verifier, QString clientId, QString clientSecret,
                                        QString redirect, quint64 epoch);
    double now() const;
    QCoro::Task<QString> accessToken(bool forceRefresh);
    // Forgets the refused tokens and marks the account as needing a new sign-in.
    void markSignInExpired();

    // Declared first: the secrets and the settings work on the file's values.
    AccountFile m_file;
    AccountSecrets m_secrets;
    SyncSettings m_settings;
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

    QPointer<OAuthCallbackListener> m_activeListener;
    int m_signInsRunning = 0;
    // Bumped by every sign-out and sign-in: a token answer for an older value is dropped.
    quint64 m_accountEpoch = 0;
};
