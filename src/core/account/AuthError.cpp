/*
 * Turns each error kind into the text shown to the user, translated in the "AuthError" context;
 * only tokenExchangeFailed and tokenServiceUnavailable put their detail into %1.
 */
#include "account/AuthError.h"

#include <QCoreApplication>

QString AuthError::localizedDescription() const {
    switch (m_kind) {
    case Kind::tokenExchangeFailed:
        // The detail is whatever text the creator passed, inserted as it stands.
        return QCoreApplication::translate("AuthError", "Could not exchange the authorization code for a token: %1")
            .arg(m_detail);
    case Kind::missingClientCredentials:
        return QCoreApplication::translate(
            "AuthError", "The Google Cloud Client ID or Client Secret is not set: set them in the preferences.");
    case Kind::invalidAuthorizationURL:
        return QCoreApplication::translate("AuthError", "Could not build a valid OAuth authorization link.");
    case Kind::listenerFailed:
        return QCoreApplication::translate("AuthError",
                                           "Could not listen for the sign-in on 127.0.0.1; the port may be in use.");
    case Kind::userCancelled:
        return QCoreApplication::translate("AuthError", "The sign-in in the browser was cancelled.");
    case Kind::notAuthenticated:
        return QCoreApplication::translate("AuthError", "Not signed in to a Google account: sign in first.");
    case Kind::signInExpired:
        return QCoreApplication::translate("AuthError", "The Google sign-in expired or was revoked: sign in again.");
    case Kind::tokenServiceUnavailable:
        // The detail is the status as decimal text, so 503 reads "(status 503)".
        return QCoreApplication::translate(
                   "AuthError", "Google's sign-in service is unavailable for now (status %1); try again later.")
            .arg(m_detail);
    }
    // Every enumerator returns above, so this is reached only for a value outside the enum, and
    // gives an empty string.
    return {};
}
