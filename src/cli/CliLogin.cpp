/*
 * Signs in to Google Drive ('login') and signs out ('logout'). Login first validates its options.
 * It then settles where secrets will be kept: it either switches to the unencrypted file or
 * confirms that a keyring answers. Next it checks that client credentials are set, and installs a
 * browser opener that prints the authorization URL and may start xdg-open. After the authorization
 * flow, it flushes the secrets and turns each failure into an exit code with a message on stderr.
 * Logout signs out and flushes the removal.
 */
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliSecrets.h"

#include "account/AuthError.h"
#include "account/AuthManager.h"
#include "platform/SecretStoreChoice.h"

#include <QProcess>
#include <QUrlQuery>

namespace {

const QString loginSynopsis = QStringLiteral("login [--no-browser] [--insecure-storage]");

// Only --no-browser and the insecure-storage flag are accepted. Any operand is a usage error that
// names the first operand.
QCoro::Task<int> runLogin(QStringList args) {
    const CliArguments arguments(QStringLiteral("login"), args,
                                 {QStringLiteral("--no-browser"), CliSecrets::insecureStorageFlag});
    if (!arguments.isValid())
        co_return arguments.reportUsageError(loginSynopsis);
    if (!arguments.operands().isEmpty())
        co_return arguments.reportUsageError(
            QStringLiteral("unexpected argument '%1'").arg(arguments.operands().first()), loginSynopsis);
    const bool openBrowser = !arguments.has(QStringLiteral("--no-browser"));

    // The secret store is settled before any network or browser step. With the flag, the secrets
    // move to the file, and a failure ends the run; the switch has already printed why.
    if (arguments.has(CliSecrets::insecureStorageFlag)) {
        const bool switched = co_await CliSecrets::switchToInsecureStorage();
        if (!switched)
            co_return CliExit::failed;
    } else if (!SecretStoreChoice::usesInsecureFile()) {
        // Refused before the browser step: the tokens it brings could not be kept.
        const bool answers = co_await SecretStoreChoice::keyringAnswers();
        if (!answers) {
            cliErr(CliSecrets::keyringRefusal());
            co_return CliExit::failed;
        }
    }

    AuthManager& manager = AuthManager::shared();
    co_await manager.ready();
    // Both the client id and the client secret must be present and non-empty. If either is
    // missing, the exit code is notSignedIn rather than failed.
    const auto clientId = manager.getClientId();
    const auto clientSecret = manager.getClientSecret();
    if (!clientId || clientId->isEmpty() || !clientSecret || clientSecret->isEmpty()) {
        cliErr(AuthError(AuthError::Kind::missingClientCredentials).localizedDescription() + QLatin1Char('\n'));
        co_return CliExit::notSignedIn;
    }

    // The URL is the only line on stdout, so scripts can take it; everything else goes to stderr.
    manager.setBrowserOpener([openBrowser](const QUrl& url) {
        // The URL is printed whether or not a browser is opened, so --no-browser still gives the
        // user something to follow.
        cliOut(url.toString(QUrl::FullyEncoded) + QLatin1Char('\n'));
        bool opened = false;
        if (openBrowser) {
            // xdg-open is started detached and is never waited for. Its output and errors go to
            // the null device so that they cannot mix with the CLI's own lines.
            QProcess opener;
            opener.setProgram(QStringLiteral("xdg-open"));
            opener.setArguments({url.toString(QUrl::FullyEncoded)});
            opener.setStandardOutputFile(QProcess::nullDevice());
            opener.setStandardErrorFile(QProcess::nullDevice());
            opened = opener.startDetached();
            if (!opened)
                cliErr(QStringLiteral("Could not start a browser; open the URL above yourself.\n"));
        }
        cliErr(QStringLiteral("Waiting for the sign-in in the browser (redirect to %1)...\n")
                   .arg(QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)));
        // Hands back to the auth manager whether a browser was actually started. This is false
        // with --no-browser or when xdg-open could not start.
        return opened;
    });

    // Only TidemarkError is caught here and turned into exit code failed. Any other exception
    // leaves the coroutine.
    try {
        co_await manager.startAuthorization();
    } catch (const TidemarkError& error) {
        cliErr(error.localizedDescription() + QLatin1Char('\n'));
        co_return CliExit::failed;
    }
    // The secrets are flushed before the checks. A missing token is reported ahead of a store
    // refusal, so a store that refused nothing useful does not hide the real cause.
    const bool stored = co_await manager.flushSecrets();
    if (!manager.isAuthenticated()) {
        cliErr(QStringLiteral("Google answered the sign-in without any token.\n"));
        co_return CliExit::failed;
    }
    if (!stored) {
        cliErr(QStringLiteral("Signed in, but the tokens could not be kept.\n") +
               CliSecrets::storeRefusal(QStringLiteral("store the tokens")));
        co_return CliExit::failed;
    }
    cliErr(QStringLiteral("Signed in.\n"));
    co_return CliExit::ok;
}

// Logout takes no options and does not go through CliArguments, so any word at all is a usage
// error.
QCoro::Task<int> runLogout(QStringList args) {
    if (!args.isEmpty()) {
        cliErr(QStringLiteral("tidemark-cli logout: unexpected argument '%1'\n").arg(args.first()));
        co_return CliExit::usage;
    }
    AuthManager& manager = AuthManager::shared();
    co_await manager.ready();
    // signOut alone is not enough. The removal counts only once flushSecrets confirms that the
    // store took it, otherwise the next start may still be signed in.
    manager.signOut();
    if (!co_await manager.flushSecrets()) {
        cliErr(QStringLiteral("The secret store (%1) refused to remove the tokens; the next start may still be "
                              "signed in.\n")
                   .arg(CliSecrets::storageDescription()));
        co_return CliExit::failed;
    }
    cliErr(QStringLiteral("Signed out. Client credentials and settings are kept.\n"));
    co_return CliExit::ok;
}

const CliRegistration login({
    QStringLiteral("login"),
    loginSynopsis,
    QStringLiteral("Sign in to Google Drive in the browser"),
    QStringLiteral("Signs in with the configured OAuth client (see 'config set client-id' and 'client-secret').\n"
                   "Prints the authorization URL as the only line on stdout, opens it with xdg-open unless\n"
                   "--no-browser is given, and waits for the browser's redirect to 127.0.0.1:8085.\n\n"
                   "  --no-browser        print the URL only; open it in a browser yourself\n"
                   "  --insecure-storage  keep the secrets unencrypted in secrets.json (0600) in the app folder,\n"
                   "                      for a machine without a keyring; every later command uses that file\n\n"
                   "Without --insecure-storage the tokens go to the system keyring; when none answers, login\n"
                   "refuses before the browser step.\n"
                   "Exit 0 when signed in, 1 when the sign-in failed or no keyring answered, 3 when no client\n"
                   "credentials are set."),
    runLogin,
});

const CliRegistration logout({
    QStringLiteral("logout"),
    QStringLiteral("logout"),
    QStringLiteral("Forget the Google tokens, keep credentials and settings"),
    QStringLiteral("Removes the access and refresh tokens, their expiry and the account address."),
    runLogout,
});

} // namespace
