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
    };

    explicit AuthError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}

    static AuthError tokenExchangeFailed(const QString& detail) { return AuthError(Kind::tokenExchangeFailed, detail); }

    Kind kind() const { return m_kind; }
    // The text carried by tokenExchangeFailed; empty for the other kinds.
    QString detail() const { return m_detail; }
    QString localizedDescription() const override;

private:
    Kind m_kind;
    QString m_detail;
};
