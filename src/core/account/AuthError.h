#pragma once

#include "common/TidemarkError.h"

#include <QString>

// The only error the account operations create. Its texts are shown to the user unchanged, in Chinese whatever the
// interface language.
class AuthError : public TidemarkError {
public:
    enum class Kind {
        tokenExchangeFailed,
        missingClientCredentials,
        invalidAuthorizationURL,
        listenerFailed,
        userCancelled,
        notAuthenticated,
        // Google refused the stored refresh token (revoked, or a test-mode grant older than 7 days): the tokens are
        // gone and only a new sign-in helps.
        signInExpired,
        // The token endpoint answered 5xx or 429: the sign-in is intact, Google is not reachable for now.
        tokenServiceUnavailable,
    };

    explicit AuthError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}

    static AuthError tokenExchangeFailed(const QString& detail) { return AuthError(Kind::tokenExchangeFailed, detail); }
    static AuthError tokenServiceUnavailable(int status) {
        return AuthError(Kind::tokenServiceUnavailable, QString::number(status));
    }

    Kind kind() const { return m_kind; }
    // The text carried by tokenExchangeFailed, the status of tokenServiceUnavailable; empty for the other kinds.
    QString detail() const { return m_detail; }
    QString localizedDescription() const override;
    // Nothing the user can mend by signing in again: retry later.
    bool isTransient() const { return m_kind == Kind::tokenServiceUnavailable; }
    // Signing in is what the user has to do.
    bool needsSignIn() const { return m_kind == Kind::notAuthenticated || m_kind == Kind::signInExpired; }

private:
    Kind m_kind;
    QString m_detail;
};
