/*
 * Runs the config command of tidemark-cli. 'show' prints the credential state and sync settings as
 * aligned text or indented JSON, and 'set' checks one key and stores it. runConfig checks the
 * operand shape first, may switch the secrets to the insecure file before the account store opens,
 * and waits for the store to be ready. For target-folder it asks Drive about a link or ID before
 * set runs. A value is stored only after its check passes, and every successful set ends with
 * flushSecrets, whose refusal makes the run exit 1.
 */
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliSecrets.h"

#include "account/AuthManager.h"
#include "account/TokenExpiry.h"
#include "common/TidemarkError.h"
#include "drive/DriveFolderResolver.h"
#include "platform/SecretStoreChoice.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// %1 on the double prints the shortest form, so 2.5 gives "2.5 MB/s"; zero or below reads as
// unlimited.
QString speedLimitText(double megabytesPerSecond) {
    return megabytesPerSecond > 0 ? QStringLiteral("%1 MB/s").arg(megabytesPerSecond) : QStringLiteral("0 (unlimited)");
}

const QString synopsis = QStringLiteral("config show [--json] | config set [--insecure-storage] KEY VALUE");

// The expiry in the local time zone (TZ honoured), or an empty string.
QString localExpiry(const AuthManager& manager, bool iso) {
    // A missing or unparseable expiry gives an empty text, which show prints as "-" or as JSON
    // null.
    const std::optional<double> seconds = TokenExpiry::parse(manager.config().tokenExpiry.value_or(QString()));
    if (!seconds)
        return {};
    // The parsed value is seconds since the epoch, scaled to milliseconds: 1.5 becomes 1500 ms.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000.0), Qt::LocalTime);
    if (iso)
        return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
}

int show(const AuthManager& manager, bool json) {
    const auto clientId = manager.getClientId();
    // Only whether a secret exists is reported, never its text; an empty secret counts as not set.
    const bool secretSet = manager.getClientSecret().has_value() && !manager.getClientSecret()->isEmpty();
    if (json) {
        // Absent values become JSON null rather than being left out, so every key is present in
        // the object.
        auto optional = [](const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); };
        const QString expiry = localExpiry(manager, true);
        const QJsonObject object{
            {QStringLiteral("clientId"), optional(clientId)},
            {QStringLiteral("clientSecretSet"), secretSet},
            {QStringLiteral("isAuthenticated"), manager.isAuthenticated()},
            {QStringLiteral("needsSignIn"), manager.needsSignIn()},
            {QStringLiteral("tokenExpiry"), expiry.isEmpty() ? QJsonValue() : QJsonValue(expiry)},
            {QStringLiteral("userEmail"), manager.hasUserEmail() ? QJsonValue(manager.userEmail()) : QJsonValue()},
            {QStringLiteral("targetFolder"), manager.settings().getTargetFolder()},
            {QStringLiteral("createDateSubfolder"), manager.settings().getCreateDateSubfolder()},
            {QStringLiteral("minVideoSizeMB"), manager.settings().getMinVideoSizeMB()},
            {QStringLiteral("uploadSpeedLimitMBps"), manager.settings().getUploadSpeedLimitMBps()},
            {QStringLiteral("outageWaitMinutes"), manager.settings().getOutageWaitMinutes()},
            {QStringLiteral("settingsFile"), manager.storagePath()},
            {QStringLiteral("secretStorage"),
             SecretStoreChoice::usesInsecureFile() ? QStringLiteral("file") : QStringLiteral("keyring")},
            {QStringLiteral("secretsFile"),
             SecretStoreChoice::usesInsecureFile() ? QJsonValue(SecretStoreChoice::insecureFilePath()) : QJsonValue()},
        };
        cliOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return CliExit::ok;
    }
    const QString none = QStringLiteral("(not set)");
    const QString expiry = localExpiry(manager, false);
    QString text;
    text += QStringLiteral("client-id:       %1\n").arg(clientId ? *clientId : none);
    text += QStringLiteral("client-secret:   %1\n").arg(secretSet ? QStringLiteral("(set)") : none);
    // Three answers: signed in, refused by Google (with the command to fix it), or plainly not
    // signed in.
    text +=
        QStringLiteral("signed in:       %1\n")
            .arg(manager.isAuthenticated() ? QStringLiteral("yes")
                 : manager.needsSignIn()   ? QStringLiteral("no: Google refused the sign-in, run 'tidemark-cli login'")
                                           : QStringLiteral("no"));
    text += QStringLiteral("token expiry:    %1\n").arg(expiry.isEmpty() ? QStringLiteral("-") : expiry);
    text +=
        QStringLiteral("account:         %1\n").arg(manager.hasUserEmail() ? manager.userEmail() : QStringLiteral("-"));
    text += QStringLiteral("target-folder:   %1\n").arg(manager.settings().getTargetFolder());
    text += QStringLiteral("date-subfolders: %1\n")
                .arg(manager.settings().getCreateDateSubfolder() ? QStringLiteral("on") : QStringLiteral("off"));
    text += QStringLiteral("min-video-mb:    %1\n").arg(manager.settings().getMinVideoSizeMB());
    text += QStringLiteral("upload-limit-mbps: %1\n").arg(speedLimitText(manager.settings().getUploadSpeedLimitMBps()));
    text += QStringLiteral("outage-wait-min: %1\n").arg(manager.settings().getOutageWaitMinutes());
    text += QStringLiteral("settings file:   %1\n").arg(manager.storagePath());
    text += QStringLiteral("secrets:         %1\n").arg(CliSecrets::storageDescription());
    cliOut(text);
    return CliExit::ok;
}

// Reads stdin to its end. A stdin that cannot be opened gives an empty text, which set then
// refuses as an empty secret.
QString readStandardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(input.readAll());
}

QString folderProblemText(DriveFolderResolver::FolderCheck problem) {
    // Every result but notAFolder gets the drive.file explanation after the switch.
    switch (problem) {
    case DriveFolderResolver::FolderCheck::notAFolder:
        return QStringLiteral("this link names a file, not a folder.");
    case DriveFolderResolver::FolderCheck::notFound:
    case DriveFolderResolver::FolderCheck::reachable:
        break;
    }
    return QStringLiteral(
        "Tidemark cannot reach this folder. With the Drive permission it asks for (drive.file) it can use only folders "
        "it made itself, in My Drive (not in a shared drive): give a folder name, or the link of a folder Tidemark "
        "made.");
}

// A folder link or ID is asked of Drive when signed in: one Tidemark cannot reach is not saved.
QCoro::Task<std::optional<DriveFolderResolver::FolderCheck>> targetFolderProblem(AuthManager& manager, QString value) {
    // Folder names are never checked: only a text that looks like a link or a bare ID goes to
    // Drive, and only when signed in.
    const QString text = value.trimmed();
    if (!manager.isAuthenticated() ||
        (!DriveFolderResolver::linkedFolderId(text) && !DriveFolderResolver::isBareFolderId(text)))
        co_return std::nullopt;
    QString token;
    try {
        token = co_await manager.getValidAccessToken();
    } catch (const TidemarkError&) {
        co_return std::nullopt; // the run asks again
    }
    // nullopt here means Drive raised no problem and the value may be stored.
    co_return co_await DriveFolderResolver::problemWithSetting(text, token);
}

// Stores one setting and puts its confirmation in 'done'; returns the exit code.
int set(AuthManager& manager, const QString& key, const QString& value, QString& done,
        std::optional<DriveFolderResolver::FolderCheck> problem = std::nullopt) {
    // Bad values return the usage code (2), while an unreachable folder returns failed (1), as the
    // help's exit codes say.
    auto fail = [](const QString& text) {
        cliErr(QStringLiteral("tidemark-cli config set: ") + text + QLatin1Char('\n'));
        return CliExit::usage;
    };
    if (key == QLatin1String("client-id")) {
        manager.setClientId(value);
        done = QStringLiteral("client-id set\n");
    } else if (key == QLatin1String("client-secret")) {
        // "-" reads the secret from stdin, so it never lands in the shell history or the process list.
        const QString secret = value == QLatin1String("-") ? readStandardInput() : value;
        // Whitespace alone counts as empty, but a non-empty secret is stored as given, untrimmed.
        if (secret.trimmed().isEmpty())
            return fail(QStringLiteral("the client secret is empty"));
        manager.setClientSecret(secret);
        done = QStringLiteral("client-secret set\n");
    } else if (key == QLatin1String("target-folder")) {
        if (problem) {
            cliErr(QStringLiteral("tidemark-cli config set: ") + folderProblemText(*problem) + QLatin1Char('\n'));
            return CliExit::failed;
        }
        manager.settings().setTargetFolder(value);
        // The confirmation echoes what the settings hold after storing, so it shows the value as
        // stored.
        done = QStringLiteral("target-folder: %1\n").arg(manager.settings().getTargetFolder());
    } else if (key == QLatin1String("date-subfolders")) {
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return fail(QStringLiteral("date-subfolders takes on or off, not '%1'").arg(value));
        manager.settings().setCreateDateSubfolder(value == QLatin1String("on"));
        done = QStringLiteral("date-subfolders: %1\n").arg(value);
    } else if (key == QLatin1String("min-video-mb")) {
        bool ok = false;
        // toLongLong refuses fractions and extra text, so "10.5" and "10MB" fail; 0 and negatives
        // fail the lower bound.
        const qint64 megabytes = value.toLongLong(&ok);
        if (!ok || megabytes < 1)
            return fail(QStringLiteral("min-video-mb takes a whole number of megabytes from 1, not '%1'").arg(value));
        manager.settings().setMinVideoSizeMB(megabytes);
        done = QStringLiteral("min-video-mb: %1\n").arg(manager.settings().getMinVideoSizeMB());
    } else if (key == QLatin1String("upload-limit-mbps")) {
        QString problem;
        const std::optional<double> limit = CliArguments::speedLimit(key, value, &problem);
        if (!limit)
            return fail(problem);
        manager.settings().setUploadSpeedLimitMBps(*limit);
        done =
            QStringLiteral("upload-limit-mbps: %1\n").arg(speedLimitText(manager.settings().getUploadSpeedLimitMBps()));
    } else if (key == QLatin1String("outage-wait-min")) {
        bool ok = false;
        const double minutes = value.toDouble(&ok);
        // The negated range test also turns away NaN, since NaN compares false with everything.
        if (!ok || !(minutes >= 0 && minutes <= SyncSettings::maxOutageWaitMinutes))
            return fail(QStringLiteral("outage-wait-min takes minutes from 0 to %1, not '%2'")
                            .arg(SyncSettings::maxOutageWaitMinutes)
                            .arg(value));
        manager.settings().setOutageWaitMinutes(minutes);
        done = QStringLiteral("outage-wait-min: %1\n").arg(manager.settings().getOutageWaitMinutes());
    } else {
        return fail(QStringLiteral("unknown key '%1' (client-id, client-secret, target-folder, date-subfolders, "
                                   "min-video-mb, upload-limit-mbps, outage-wait-min)")
                        .arg(key));
    }
    return CliExit::ok;
}

// Operands are values here, so an empty VALUE is passed on to the key's own check rather than
// refused as an empty path.
QCoro::Task<int> runConfig(QStringList args) {
    const CliArguments arguments(QStringLiteral("config"), args,
                                 {QStringLiteral("--json"), CliSecrets::insecureStorageFlag},
                                 CliArguments::Operands::values);
    if (!arguments.isValid())
        co_return arguments.reportUsageError(synopsis);
    const QStringList& operands = arguments.operands();
    const QString action = operands.value(0);
    const bool insecure = arguments.has(CliSecrets::insecureStorageFlag);
    // show takes no --insecure-storage and set takes no --json: "config set --json a b" is a usage
    // error.
    const bool showAll = action == QLatin1String("show") && operands.size() == 1 && !insecure;
    const bool setOne =
        action == QLatin1String("set") && operands.size() == 3 && !arguments.has(QStringLiteral("--json"));
    if (!showAll && !setOne)
        co_return arguments.reportUsageError(QStringLiteral("expected 'show' or 'set KEY VALUE'"), synopsis);

    // Before the account store opens, so that it opens on the file.
    if (insecure) {
        const bool switched = co_await CliSecrets::switchToInsecureStorage();
        if (!switched)
            co_return CliExit::failed;
    }
    AuthManager& manager = AuthManager::shared();
    // Awaited before any read or write of the store, so both show and set work on the loaded
    // account.
    co_await manager.ready();
    if (showAll)
        co_return show(manager, arguments.has(QStringLiteral("--json")));

    QString done;
    std::optional<DriveFolderResolver::FolderCheck> problem;
    // The Drive check is a coroutine and set is a plain function, so the check's answer is fetched
    // first and passed in.
    if (operands[1] == QLatin1String("target-folder"))
        problem = co_await targetFolderProblem(manager, operands[2]);
    const int result = set(manager, operands[1], operands[2], done, problem);
    if (result != CliExit::ok)
        co_return result;
    // Flushed after every successful set, not only for client-secret; a refusal makes the whole
    // run exit 1 and prints no confirmation.
    if (!co_await manager.flushSecrets()) {
        cliErr(CliSecrets::storeRefusal(QStringLiteral("store the secret")));
        co_return CliExit::failed;
    }
    // The confirmation prints only once the store has accepted the value.
    cliOut(done);
    co_return CliExit::ok;
}

// The keys, ranges and exit codes in this help must stay in step with set and runConfig above.
const CliRegistration config({
    QStringLiteral("config"),
    synopsis,
    QStringLiteral("Show or change the Google client credentials and the sync settings"),
    QStringLiteral("Keys:\n"
                   "  client-id VALUE        the OAuth client ID of your Google Cloud desktop client\n"
                   "  client-secret VALUE|-  its client secret; '-' reads it from stdin (kept in the secret store)\n"
                   "  target-folder VALUE    Drive folder name, folder link or folder ID (default DJI_Media); a link\n"
                   "                         or ID is checked with Drive when signed in: Tidemark may use only\n"
                   "                         folders it made itself (drive.file), in My Drive: a link into a\n"
                   "                         shared drive is refused; an ID-shaped text Drive does not know is a\n"
                   "                         folder name\n"
                   "  date-subfolders on|off one subfolder per capture date (default on)\n"
                   "  min-video-mb N         videos below N MB count as junk (default 10)\n"
                   "  upload-limit-mbps N    upload speed limit in MB/s, fractions allowed; 0 = unlimited (default);\n"
                   "                         negative or above 10000 is refused\n"
                   "  outage-wait-min N      how long a sync waits out a Drive outage before the file fails\n"
                   "                         (minutes, 0 to 1440; default 30)\n"
                   "'config show' never prints the secret; times are in the local time zone (TZ).\n\n"
                   "  --json              print the settings as a JSON object\n"
                   "  --insecure-storage  keep the secrets unencrypted in secrets.json (0600) in the app folder,\n"
                   "                      for a machine without a keyring; every later command uses that file\n"
                   "Exit 0 ok, 1 the secret could not be stored or the folder cannot be reached, 2 bad usage."),
    runConfig,
});

} // namespace
