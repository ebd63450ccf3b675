/*
 * Emulates Google's OAuth 2.0 endpoints for the Drive emulator: an authorization endpoint that
 * redirects with a one-time code, a token endpoint that trades a code or refresh token for bearer
 * tokens, and a bearer check for API requests. handleAuthorize stores an AuthCode. handleToken
 * checks that code against the PKCE verifier, marks it used and calls issueTokens, which fills
 * accessTokens and refreshTokens. authorized later looks an access token up in accessTokens and
 * compares its expiry with clockMs(). These maps, clients and denyNext are shared and read or
 * written here only while mutex is held.
 */
#include "DriveEmulatorPrivate.h"
#include "EmulatorHttp.h"

#include <QCryptographicHash>
#include <QUrlQuery>

using namespace emulator;

// Returns the account bound to a live bearer token; otherwise it writes a 401 Drive error with a
// WWW-Authenticate challenge and returns nullopt, using reason "required" for a missing header and
// "authError" for any other failure.
std::optional<QString> DriveEmulator::Private::authorized(const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    const QString location = QStringLiteral("Authorization");
    if (header.empty()) {
        driveError(res, 401, QStringLiteral("required"), QStringLiteral("Login Required."), location,
                   QStringLiteral("header"));
        res.set_header("WWW-Authenticate", "Bearer realm=\"https://accounts.google.com/\"");
        return std::nullopt;
    }
    const QString value = q(header);
    std::optional<QString> account;
    if (value.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive)) {
        std::lock_guard lock(mutex);
        // mid(7) skips the seven characters of "Bearer "; the scheme test ignores case, so "bearer
        // abc" passes too.
        const auto it = accessTokens.find(value.mid(7).trimmed());
        // Strict less-than: a token whose expiresAtMs equals clockMs() is already refused; expired
        // entries are not removed here, only rejected.
        if (it != accessTokens.end() && clockMs() < it->second.expiresAtMs)
            account = it->second.account;
    }
    if (!account) {
        driveError(res, 401, QStringLiteral("authError"), QStringLiteral("Invalid Credentials"), location,
                   QStringLiteral("header"));
        res.set_header("WWW-Authenticate", "Bearer realm=\"https://accounts.google.com/\", error=\"invalid_token\"");
    }
    return account;
}

// Takes no lock of its own; handleToken calls it with mutex held. With expiresIn 3600 and
// clockMs() at 1000, the access token expires at 3601000.
DriveEmulator::Tokens DriveEmulator::Private::issueTokens(const QString& clientId, const QString& account,
                                                          bool withRefresh) {
    Tokens tokens;
    tokens.accessToken = QStringLiteral("ya29.a0") + randomText(120);
    tokens.expiresIn = options.expiresIn;
    accessTokens[tokens.accessToken] = AccessToken{clientId, account, clockMs() + qint64(options.expiresIn) * 1000};
    if (withRefresh) {
        tokens.refreshToken = QStringLiteral("1//0") + randomText(96);
        // issuedAtMs is the point from which handleToken measures refreshTokenLifetime.
        refreshTokens[tokens.refreshToken] = RefreshToken{clientId, account, clockMs()};
    }
    accountLocked(account);
    return tokens;
}

namespace {

// Google takes a desktop client's loopback redirect on any port: the registered URI with another port matches too.
bool isRegisteredRedirect(const QString& redirect) {
    // A URI without an explicit port gives port() of -1 and is refused, so only loopback-style
    // URIs with a port can match.
    const QUrl given(redirect, QUrl::StrictMode);
    QUrl registered(DriveEmulator::redirectUri());
    if (!given.isValid() || given.port() <= 0)
        return false;
    // After copying the given port into the registered URI, scheme, host, path and query must
    // still agree exactly.
    registered.setPort(given.port());
    return given == registered;
}

} // namespace

// Every rejection is rendered as a page; only an accepted request, or a denied consent, is
// redirected to redirect_uri.
void DriveEmulator::Private::handleAuthorize(const httplib::Request& req, httplib::Response& res) {
    const auto param = [&](const char* name) { return q(req.get_param_value(name)); };
    const QString clientId = param("client_id");
    {
        std::lock_guard lock(mutex);
        if (clientId.isEmpty() || clients.find(clientId) == clients.end())
            return authorizationErrorPage(res, 401, QStringLiteral("invalid_client"),
                                          QStringLiteral("The OAuth client was not found."));
    }
    const QString redirect = param("redirect_uri");
    if (!isRegisteredRedirect(redirect))
        return authorizationErrorPage(
            res, 400, QStringLiteral("redirect_uri_mismatch"),
            QStringLiteral("redirect_uri=%1 is not registered for this client.").arg(redirect));
    const auto invalid = [&](const QString& detail) {
        authorizationErrorPage(res, 400, QStringLiteral("invalid_request"), detail);
    };
    if (param("response_type") != QLatin1String("code"))
        return invalid(QStringLiteral("Invalid response_type: %1").arg(param("response_type")));
    // Scopes are space-separated; extra scopes beyond driveFileScope are accepted and stored in
    // the code's scope string.
    const QStringList scopes = param("scope").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!scopes.contains(DriveEmulator::driveFileScope()))
        return invalid(QStringLiteral("Missing or unknown scope: %1").arg(param("scope")));
    const QString challenge = param("code_challenge");
    // The RFC 7636 alphabet and length for a code challenge; an S256 challenge, unpadded base64url
    // of a 32-byte hash, is exactly 43 characters.
    static const QRegularExpression challengeShape(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
    if (!challengeShape.match(challenge).hasMatch())
        return invalid(QStringLiteral("Invalid code_challenge."));
    if (param("code_challenge_method") != QLatin1String("S256"))
        return invalid(QStringLiteral("Invalid code_challenge_method: %1").arg(param("code_challenge_method")));
    if (param("access_type") != QLatin1String("offline"))
        return invalid(QStringLiteral("access_type must be offline for a refresh token."));
    if (param("prompt") != QLatin1String("consent"))
        return invalid(QStringLiteral("prompt must be consent so that a refresh token is issued again."));

    QUrl target(redirect);
    QString query;
    bool deny = false;
    {
        std::lock_guard lock(mutex);
        // denyNext is one-shot: exchange reads and clears it under the lock, so exactly one
        // authorization is denied and no code is stored for it.
        deny = std::exchange(denyNext, false);
        if (!deny) {
            const QString code = QStringLiteral("4/0A") + randomText(70);
            // authorizationAccount is captured now, so the code redeems to the account current at
            // authorization; used stays false until handleToken accepts it.
            codes[code] =
                AuthCode{clientId, redirect, challenge, scopes.join(QLatin1Char(' ')), authorizationAccount, false};
            // Google sends the code with its slash percent-encoded.
            query = QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(code)) +
                    QStringLiteral("&scope=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(DriveEmulator::driveFileScope()));
        }
    }
    // A denied request carries only the error and, below, the state.
    if (deny)
        query = QStringLiteral("error=access_denied");
    if (req.has_param("state"))
        query += QStringLiteral("&state=") + QString::fromLatin1(QUrl::toPercentEncoding(param("state")));
    res.status = 302;
    res.set_header("Location", s(redirect + QLatin1Char('?') + query));
}

// body is the raw form body, parsed here; duplicate field names keep the first value because
// emplace does not overwrite.
void DriveEmulator::Private::handleToken(const httplib::Request& req, httplib::Response& res, const std::string& body) {
    auto form = parseForm(body);
    const auto field = [&](const char* name) {
        const auto it = form.find(QLatin1String(name));
        return it == form.end() ? std::optional<QString>() : std::optional<QString>(it->second);
    };
    // Client credentials in the body, or as HTTP Basic.
    std::optional<QString> clientId = field("client_id");
    std::optional<QString> clientSecret = field("client_secret");
    const QString authorization = q(req.get_header_value("Authorization"));
    // Basic credentials override body values; a decoded pair with no colon, or with an empty id
    // (colon at 0), is ignored and the body values stand.
    if (authorization.startsWith(QLatin1String("Basic "))) {
        const QString pair = QString::fromUtf8(QByteArray::fromBase64(authorization.mid(6).toLatin1()));
        const qsizetype colon = pair.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            clientId = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(colon).toUtf8()));
            clientSecret = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(colon + 1).toUtf8()));
        }
    }
    const std::optional<QString> grant = field("grant_type");
    if (!grant)
        return oauthError(res, 400, QStringLiteral("invalid_request"),
                          QStringLiteral("Missing required parameter: grant_type"));
    if (!clientId)
        return oauthError(res, 400, QStringLiteral("invalid_request"),
                          QStringLiteral("Missing required parameter: client_id"));

    // The lock is held to the end, covering code lookup, the used flag and issueTokens.
    std::lock_guard lock(mutex);
    const auto client = clients.find(*clientId);
    if (client == clients.end())
        return oauthError(res, 401, QStringLiteral("invalid_client"),
                          QStringLiteral("The OAuth client was not found."));
    // An absent secret is treated like a wrong one.
    if (!clientSecret || *clientSecret != client->second)
        return oauthError(res, 401, QStringLiteral("invalid_client"), QStringLiteral("Unauthorized"));

    if (*grant == QLatin1String("authorization_code")) {
        const std::optional<QString> code = field("code");
        if (!code || code->isEmpty())
            return oauthError(res, 400, QStringLiteral("invalid_request"),
                              QStringLiteral("Missing required parameter: code"));
        const auto it = codes.find(*code);
        if (it == codes.end())
            return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Malformed auth code."));
        AuthCode& issued = it->second;
        // A redeemed code is refused, even to the same client; used is set only after every check
        // passes, so a failed verifier leaves the code redeemable.
        if (issued.used || issued.clientId != *clientId)
            return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Bad Request"));
        // A missing redirect_uri becomes an empty string, which never equals a stored one, since
        // each stored URI passed the port check.
        if (field("redirect_uri").value_or(QString()) != issued.redirectUri)
            return oauthError(res, 400, QStringLiteral("redirect_uri_mismatch"), QStringLiteral("Bad Request"));
        const std::optional<QString> verifier = field("code_verifier");
        if (!verifier || verifier->isEmpty())
            return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Missing code verifier."));
        // PKCE S256: unpadded base64url of the SHA-256 of the verifier must equal the stored
        // challenge.
        const QString expected = base64Url(QCryptographicHash::hash(verifier->toLatin1(), QCryptographicHash::Sha256));
        if (expected != issued.challenge)
            return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Invalid code verifier."));
        issued.used = true;
        // Only the code grant issues a refresh token.
        const Tokens tokens = issueTokens(*clientId, issued.account, true);
        return answerJson(res, 200,
                          QJsonObject{{QStringLiteral("access_token"), tokens.accessToken},
                                      {QStringLiteral("expires_in"), tokens.expiresIn},
                                      {QStringLiteral("refresh_token"), tokens.refreshToken},
                                      {QStringLiteral("scope"), issued.scope},
                                      {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    }
    if (*grant == QLatin1String("refresh_token")) {
        const std::optional<QString> refresh = field("refresh_token");
        if (!refresh || refresh->isEmpty())
            return oauthError(res, 400, QStringLiteral("invalid_request"),
                              QStringLiteral("Missing required parameter: refresh_token"));
        const auto it = refreshTokens.find(*refresh);
        // refreshTokenLifetime is in seconds and 0 or less disables aging. Example: lifetime 60,
        // issued at 1000 ms; at 61000 ms the age 60000 reaches 60000, so the token is refused.
        const bool aged = it != refreshTokens.end() && refreshTokenLifetime > 0 &&
                          clockMs() - it->second.issuedAtMs >= refreshTokenLifetime * 1000;
        if (it == refreshTokens.end() || aged)
            return oauthError(res, 400, QStringLiteral("invalid_grant"),
                              QStringLiteral("Token has been expired or revoked."));
        // Client ownership is checked after expiry, so an aged token from another client still
        // gets invalid_grant.
        if (it->second.clientId != *clientId)
            return oauthError(res, 401, QStringLiteral("unauthorized_client"), QStringLiteral("Unauthorized"));
        // No new refresh token is issued, so the old one keeps its issuedAtMs and ages from its
        // first issue; the answered scope is always driveFileScope.
        const Tokens tokens = issueTokens(*clientId, it->second.account, false);
        return answerJson(res, 200,
                          QJsonObject{{QStringLiteral("access_token"), tokens.accessToken},
                                      {QStringLiteral("expires_in"), tokens.expiresIn},
                                      {QStringLiteral("scope"), DriveEmulator::driveFileScope()},
                                      {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    }
    // Reached for any grant_type other than the two handled above.
    oauthError(res, 400, QStringLiteral("unsupported_grant_type"),
               QStringLiteral("Invalid grant_type: %1").arg(*grant));
}
