#include "account/AuthManager.h"

#include "account/AuthorizationRequest.h"
#include "account/OAuthCallbackListener.h"
#include "account/Pkce.h"
#include "account/TokenEndpointClient.h"
#include "account/TokenExpiry.h"
#include "common/NetworkAccess.h"
#include "drive/DriveAbout.h"
#include "drive/DriveResponse.h"
#include "drive/DriveUnauthorizedError.h"
#include "drive/RetryPolicy.h"
#include "platform/SecretStoreChoice.h"
#include "texts/LocalizationManager.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const QString clientIdKey = QStringLiteral("client_id");
const QString clientSecretKey = QStringLiteral("client_secret");
const QString accessTokenKey = QStringLiteral("access_token");
const QString refreshTokenKey = QStringLiteral("refresh_token");
const QString tokenExpiryKey = QStringLiteral("token_expiry");
const QString userEmailKey = QStringLiteral("user_email");
const QString signInExpiredKey = QStringLiteral("sign_in_expired");
const QString accountIdKey = QStringLiteral("account_id");

QPointer<AuthManager>& sharedInstance() {
    static QPointer<AuthManager> instance;
    return instance;
}

QString decodedBody(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    return decoder.hasError() ? QCoreApplication::translate("AuthManager", "unknown error") : text;
}

std::optional<QJsonObject> jsonObject(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Keeps isSigningIn true for exactly as long as a sign-in runs, whichever way it ends.
class SignInScope {
public:
    explicit SignInScope(AuthManager* manager, int& counter) : m_manager(manager), m_counter(counter) {
        if (++m_counter == 1)
            Q_EMIT m_manager->isSigningInChanged();
    }
    ~SignInScope() {
        if (m_manager && --m_counter == 0)
            Q_EMIT m_manager->isSigningInChanged();
    }
    SignInScope(const SignInScope&) = delete;
    SignInScope& operator=(const SignInScope&) = delete;

private:
    QPointer<AuthManager> m_manager;
    int& m_counter;
};

} // namespace

QString AuthManager::redirectUri(quint16 port) {
    return QStringLiteral("http://127.0.0.1:%1/oauth/callback").arg(port);
}

AuthManager& AuthManager::shared() {
    QPointer<AuthManager>& instance = sharedInstance();
    if (!instance) {
        instance = new AuthManager(SecretStoreChoice::open());
        // Deleted with the application, while the event loop's objects still exist.
        instance->setParent(QCoreApplication::instance());
    }
    return *instance;
}

void AuthManager::setSharedForTesting(std::unique_ptr<AuthManager> manager) {
    QPointer<AuthManager>& instance = sharedInstance();
    delete instance.data();
    instance = manager.release();
    if (instance)
        instance->setParent(QCoreApplication::instance());
}

AuthManager::AuthManager(std::shared_ptr<SecretStore> secretStore, QObject* parent)
    : QObject(parent), m_secrets(std::move(secretStore), m_file), m_settings(m_file) {
    connect(&m_secrets, &AccountSecrets::loaded, this, [this] {
        m_ready = true;
        checkCredentialsStatus();
        Q_EMIT readyChanged();
    });
    connect(&m_secrets, &AccountSecrets::secretsReread, this, &AuthManager::checkCredentialsStatus);
    // A sign-in or sign-out elsewhere changed the tokens in the secret store too: read them again, then publish.
    connect(&m_file, &AccountFile::accountChangedElsewhere, &m_secrets, &AccountSecrets::reread);
    m_secrets.load();
}

AuthManager::~AuthManager() {
    if (m_activeListener)
        m_activeListener->cancel();
}

QCoro::Task<> AuthManager::ready() {
    if (!m_ready)
        co_await qCoro(this, &AuthManager::readyChanged);
}

void AuthManager::checkCredentialsStatus() {
    m_hasClientCredentials = config().clientId.has_value() && config().clientSecret.has_value();
    Q_EMIT hasClientCredentialsChanged();
    m_isAuthenticated = config().refreshToken.has_value() || config().accessToken.has_value();
    Q_EMIT isAuthenticatedChanged();
    m_userEmail = config().userEmail;
    Q_EMIT userEmailChanged();
    const bool needsSignIn = config().signInExpired.has_value() && !m_isAuthenticated;
    if (needsSignIn != m_needsSignIn) {
        m_needsSignIn = needsSignIn;
        Q_EMIT needsSignInChanged();
    }
    if (m_publishedAccountId != accountId()) {
        m_publishedAccountId = accountId();
        Q_EMIT accountIdChanged();
    }
}

std::optional<QString> AuthManager::getSecureItem(const QString& key) const {
    const std::optional<QString>* field = config().field(key);
    return field ? *field : std::nullopt;
}

void AuthManager::setSecureItem(const QString& key, const QString& value) {
    if (std::optional<QString>* field = m_file.values().field(key)) {
        *field = value;
        if (AuthConfig::isSecretKey(key))
            m_secrets.write(key, value);
    }
    m_file.save({AuthConfig::fileKey(key)});
}

void AuthManager::deleteSecureItem(const QString& key) {
    if (std::optional<QString>* field = m_file.values().field(key)) {
        field->reset();
        if (AuthConfig::isSecretKey(key))
            m_secrets.remove(key);
    }
    m_file.save({AuthConfig::fileKey(key)});
}

void AuthManager::saveClientCredentials(const QString& clientId, const QString& clientSecret) {
    setSecureItem(clientIdKey, clientId.trimmed());
    setSecureItem(clientSecretKey, clientSecret.trimmed());
    checkCredentialsStatus();
}

void AuthManager::setClientId(const QString& clientId) {
    setSecureItem(clientIdKey, clientId.trimmed());
    checkCredentialsStatus();
}

void AuthManager::setClientSecret(const QString& clientSecret) {
    setSecureItem(clientSecretKey, clientSecret.trimmed());
    checkCredentialsStatus();
}

void AuthManager::signOut() {
    // A token answer still on its way belongs to the account that just left.
    ++m_accountEpoch;
    deleteSecureItem(accessTokenKey);
    deleteSecureItem(refreshTokenKey);
    deleteSecureItem(tokenExpiryKey);
    deleteSecureItem(userEmailKey);
    deleteSecureItem(accountIdKey);
    deleteSecureItem(signInExpiredKey);
    checkCredentialsStatus();
}

void AuthManager::markSignInExpired() {
    // A token answer still on its way belongs to the sign-in Google just refused.
    ++m_accountEpoch;
    deleteSecureItem(accessTokenKey);
    deleteSecureItem(refreshTokenKey);
    deleteSecureItem(tokenExpiryKey);
    setSecureItem(signInExpiredKey, TokenExpiry::format(now()));
    checkCredentialsStatus();
}

QCoro::Task<QString> AuthManager::accountIdentity() {
    QPointer<AuthManager> self(this);
    co_await ready();
    if (!self)
        throw AuthError(AuthError::Kind::notAuthenticated);
    if (const QString known = accountId(); !known.isEmpty())
        co_return known;
    const quint64 epoch = m_accountEpoch;
    QString token = co_await getValidAccessToken();
    std::optional<DriveAbout> about;
    try {
        about = co_await DriveAbout::fetch(token);
    } catch (const DriveUnauthorizedError&) {
    }
    if (!about) {
        token = co_await refreshAccessToken();
        about = co_await DriveAbout::fetch(token);
    }
    // Signed out or in again meanwhile: the answer is of an account that left.
    if (!self || epoch != m_accountEpoch)
        throw AuthError(AuthError::Kind::notAuthenticated);
    setSecureItem(accountIdKey, about->permissionId);
    if (!about->emailAddress.isEmpty())
        setSecureItem(userEmailKey, about->emailAddress);
    checkCredentialsStatus();
    co_return about->permissionId;
}

void AuthManager::setClock(Clock clock) {
    m_clock = std::move(clock);
}

double AuthManager::now() const {
    if (m_clock)
        return m_clock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void AuthManager::cancelAuthorization() {
    if (m_activeListener)
        m_activeListener->cancel();
}

QCoro::Task<> AuthManager::startAuthorization() {
    QPointer<AuthManager> self(this);
    co_await ready();
    if (!self)
        throw AuthError(AuthError::Kind::userCancelled);

    const std::optional<QString> clientId = getSecureItem(clientIdKey);
    const std::optional<QString> clientSecret = getSecureItem(clientSecretKey);
    if (!clientId || clientId->isEmpty() || !clientSecret || clientSecret->isEmpty())
        throw AuthError(AuthError::Kind::missingClientCredentials);

    const QString verifier = Pkce::generateVerifier();
    const QString challenge = Pkce::generateCodeChallenge(verifier);
    const QString state = Pkce::generateState();

    // An earlier sign-in still waiting for its browser gives the port up to this one.
    cancelAuthorization();
    const bool english = m_pagesInEnglish ? m_pagesInEnglish() : LocalizationManager::shared().isEnglish();
    std::unique_ptr<OAuthCallbackListener, void (*)(OAuthCallbackListener*)> listener(
        new OAuthCallbackListener(state, english), [](OAuthCallbackListener* l) { l->deleteLater(); });
    // Listening before the browser opens, so a quick redirect cannot find the port closed. Another program on the
    // usual port leaves any free one.
    if (!listener->listen(QHostAddress(QHostAddress::LocalHost), callbackPort) &&
        !listener->listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw AuthError(AuthError::Kind::listenerFailed);
    const QString redirect = redirectUri(listener->serverPort());
    const QUrl url = AuthorizationRequest::authorizationUrl(*clientId, redirect, challenge, state);
    if (!url.isValid())
        throw AuthError(AuthError::Kind::invalidAuthorizationURL);
    m_activeListener = listener.get();
    SignInScope scope(this, m_signInsRunning);
    // Any token answer still on its way is for the account this sign-in replaces.
    const quint64 epoch = ++m_accountEpoch;

    const bool browserOpened = m_browserOpener && m_browserOpener(url);
    Q_EMIT authorizationUrlReady(url, browserOpened);

    const QString code = co_await listener->waitForCode();
    if (!self)
        throw AuthError(AuthError::Kind::userCancelled);
    co_await exchangeCodeForTokens(code, verifier, *clientId, *clientSecret, redirect, epoch);
    if (!self)
        co_return;
    checkCredentialsStatus();
    // Who signed in decides which ledger records count as synced; learned now so that the first scan knows.
    try {
        co_await accountIdentity();
    } catch (const TidemarkError&) {
        // Asked again by the first sync, verification or clean-up.
    }
}

QCoro::Task<> AuthManager::exchangeCodeForTokens(QString code, QString verifier, QString clientId, QString clientSecret,
                                                 QString redirect, quint64 epoch) {
    QPointer<AuthManager> self(this);
    TokenEndpointClient::Form form;
    form.append({QStringLiteral("code"), code});
    form.append({QStringLiteral("client_id"), clientId});
    form.append({QStringLiteral("client_secret"), clientSecret});
    form.append({QStringLiteral("redirect_uri"), redirect});
    form.append({QStringLiteral("grant_type"), QStringLiteral("authorization_code")});
    form.append({QStringLiteral("code_verifier"), verifier});
    const TokenEndpointClient::Response response =
        co_await TokenEndpointClient::post(NetworkAccess::manager(), std::move(form));
    if (!self)
        co_return;
    if (response.status != 200)
        throw AuthError::tokenExchangeFailed(decodedBody(response.body));
    // Signed out (or another sign-in began) while the code was exchanged: the answer is never stored.
    if (epoch != m_accountEpoch)
        throw AuthError(AuthError::Kind::userCancelled);

    const std::optional<QJsonObject> object = jsonObject(response.body);
    if (!object)
        co_return;
    // Maybe another account than before: who it is is asked again when first needed.
    deleteSecureItem(accountIdKey);
    deleteSecureItem(userEmailKey);
    if (const QJsonValue value = object->value(QLatin1String("access_token")); value.isString())
        setSecureItem(accessTokenKey, value.toString());
    if (const QJsonValue value = object->value(QLatin1String("refresh_token")); value.isString())
        setSecureItem(refreshTokenKey, value.toString());
    if (const QJsonValue value = object->value(QLatin1String("expires_in")); value.isDouble())
        setSecureItem(tokenExpiryKey, TokenExpiry::format(now() + value.toDouble()));
    if (config().signInExpired && (config().accessToken || config().refreshToken))
        deleteSecureItem(signInExpiredKey);
}

QCoro::Task<bool> AuthManager::refreshTokenStillCurrent(QString sent) {
    QPointer<AuthManager> self(this);
    if (config().refreshToken != sent)
        co_return false;
    // Held only here (the store refused it, or its write is still queued): nobody else can have changed it.
    if (m_secrets.isOnlyHere(refreshTokenKey))
        co_return true;
    const std::optional<QString> stored = co_await m_secrets.readStored(refreshTokenKey);
    if (!self)
        co_return false;
    if (stored == sent)
        co_return true;
    // Another process changed the account: take its state in.
    m_file.reloadIfChangedElsewhere();
    m_secrets.reread();
    co_return false;
}

QCoro::Task<QString> AuthManager::getValidAccessToken() {
    return accessToken(false);
}

QCoro::Task<QString> AuthManager::refreshAccessToken() {
    return accessToken(true);
}

QCoro::Task<QString> AuthManager::accessToken(bool forceRefresh) {
    QPointer<AuthManager> self(this);
    co_await ready();
    if (!self)
        throw AuthError(AuthError::Kind::notAuthenticated);

    const std::optional<QString> accessToken = getSecureItem(accessTokenKey);
    if (const std::optional<QString> expiryText = getSecureItem(tokenExpiryKey);
        expiryText && accessToken && !forceRefresh) {
        const std::optional<double> expiry = TokenExpiry::parse(*expiryText);
        if (expiry && now() < *expiry - 60)
            co_return *accessToken;
    }

    const std::optional<QString> refreshToken = getSecureItem(refreshTokenKey);
    const std::optional<QString> clientId = getSecureItem(clientIdKey);
    const std::optional<QString> clientSecret = getSecureItem(clientSecretKey);
    if (!clientId || !clientSecret)
        throw AuthError(AuthError::Kind::notAuthenticated);
    if (!refreshToken) {
        // An access token known to have run out and nothing to renew it with: only a new sign-in helps.
        const std::optional<double> expiry = TokenExpiry::parse(getSecureItem(tokenExpiryKey).value_or(QString()));
        if (accessToken && expiry && now() >= *expiry - 60) {
            markSignInExpired();
            throw AuthError(AuthError::Kind::signInExpired);
        }
        throw AuthError(config().signInExpired ? AuthError::Kind::signInExpired : AuthError::Kind::notAuthenticated);
    }

    const quint64 epoch = m_accountEpoch;
    TokenEndpointClient::Form form;
    form.append({QStringLiteral("client_id"), *clientId});
    form.append({QStringLiteral("client_secret"), *clientSecret});
    form.append({QStringLiteral("refresh_token"), *refreshToken});
    form.append({QStringLiteral("grant_type"), QStringLiteral("refresh_token")});
    // A token endpoint that fails for a moment is no reason to stop: tried again as Drive requests are.
    const RetryPolicy retry(m_retryWait);
    const RetryPolicy::Request request = [form]() -> QCoro::Task<DriveResponse> {
        const TokenEndpointClient::Response answer = co_await TokenEndpointClient::post(NetworkAccess::manager(), form);
        co_return DriveResponse{answer.status, answer.body, {}};
    };
    const DriveResponse response = co_await retry.send(request);
    if (!self)
        throw AuthError(AuthError::Kind::notAuthenticated);
    if (RetryPolicy::isTransient(response))
        throw AuthError::tokenServiceUnavailable(response.statusCode);
    const std::optional<QJsonObject> object = jsonObject(response.body);
    if (response.statusCode != 200) {
        const bool refused = response.statusCode == 400 && object &&
                             object->value(QLatin1String("error")).toString() == QLatin1String("invalid_grant");
        // Refused for the refresh token sent, which is still the account's: that sign-in is over.
        if (refused && epoch == m_accountEpoch && (co_await refreshTokenStillCurrent(*refreshToken)) && self) {
            markSignInExpired();
            throw AuthError(AuthError::Kind::signInExpired);
        }
        throw AuthError(AuthError::Kind::notAuthenticated);
    }
    const QJsonValue token = object ? object->value(QLatin1String("access_token")) : QJsonValue();
    if (!token.isString())
        throw AuthError(AuthError::Kind::notAuthenticated);
    // The answer is for the refresh token sent. Signed out here, or signed out or in again by another process
    // meanwhile (the secret store then holds another refresh token, or none): dropped, never stored.
    if (epoch != m_accountEpoch || !(co_await refreshTokenStillCurrent(*refreshToken)) || !self)
        throw AuthError(AuthError::Kind::notAuthenticated);

    setSecureItem(accessTokenKey, token.toString());
    if (const QJsonValue value = object->value(QLatin1String("expires_in")); value.isDouble())
        setSecureItem(tokenExpiryKey, TokenExpiry::format(now() + value.toDouble()));
    co_return token.toString();
}
