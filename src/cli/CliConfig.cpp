#include "CliCommand.h"

#include "account/AuthManager.h"
#include "account/TokenExpiry.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

const QString usage = QStringLiteral("Usage: tidemark-cli config show [--json]\n"
                                     "       tidemark-cli config set KEY VALUE\n");

// The expiry in the local time zone (TZ honoured), or an empty string.
QString localExpiry(const AuthManager& manager, bool iso) {
    const std::optional<double> seconds = TokenExpiry::parse(manager.config().tokenExpiry.value_or(QString()));
    if (!seconds)
        return {};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000.0), Qt::LocalTime);
    if (iso)
        return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
}

int show(const AuthManager& manager, bool json) {
    const auto clientId = manager.getClientId();
    const bool secretSet = manager.getClientSecret().has_value() && !manager.getClientSecret()->isEmpty();
    if (json) {
        auto optional = [](const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); };
        const QString expiry = localExpiry(manager, true);
        const QJsonObject object{
            {QStringLiteral("clientId"), optional(clientId)},
            {QStringLiteral("clientSecretSet"), secretSet},
            {QStringLiteral("isAuthenticated"), manager.isAuthenticated()},
            {QStringLiteral("tokenExpiry"), expiry.isEmpty() ? QJsonValue() : QJsonValue(expiry)},
            {QStringLiteral("userEmail"), manager.hasUserEmail() ? QJsonValue(manager.userEmail()) : QJsonValue()},
            {QStringLiteral("targetFolder"), manager.getTargetFolder()},
            {QStringLiteral("createDateSubfolder"), manager.getCreateDateSubfolder()},
            {QStringLiteral("minVideoSizeMB"), manager.getMinVideoSizeMB()},
            {QStringLiteral("settingsFile"), manager.storagePath()},
        };
        cliOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return CliExit::ok;
    }
    const QString none = QStringLiteral("(not set)");
    const QString expiry = localExpiry(manager, false);
    QString text;
    text += QStringLiteral("client-id:       %1\n").arg(clientId ? *clientId : none);
    text += QStringLiteral("client-secret:   %1\n").arg(secretSet ? QStringLiteral("(set)") : none);
    text += QStringLiteral("signed in:       %1\n")
                .arg(manager.isAuthenticated() ? QStringLiteral("yes") : QStringLiteral("no"));
    text += QStringLiteral("token expiry:    %1\n").arg(expiry.isEmpty() ? QStringLiteral("-") : expiry);
    text +=
        QStringLiteral("account:         %1\n").arg(manager.hasUserEmail() ? manager.userEmail() : QStringLiteral("-"));
    text += QStringLiteral("target-folder:   %1\n").arg(manager.getTargetFolder());
    text += QStringLiteral("date-subfolders: %1\n")
                .arg(manager.getCreateDateSubfolder() ? QStringLiteral("on") : QStringLiteral("off"));
    text += QStringLiteral("min-video-mb:    %1\n").arg(manager.getMinVideoSizeMB());
    text += QStringLiteral("settings file:   %1\n").arg(manager.storagePath());
    cliOut(text);
    return CliExit::ok;
}

QString readStandardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(input.readAll());
}

// Stores one setting; returns the exit code.
int set(AuthManager& manager, const QString& key, const QString& value) {
    auto fail = [](const QString& text) {
        cliErr(QStringLiteral("tidemark-cli config set: ") + text + QLatin1Char('\n'));
        return CliExit::usage;
    };
    if (key == QLatin1String("client-id")) {
        manager.setClientId(value);
        cliOut(QStringLiteral("client-id set\n"));
    } else if (key == QLatin1String("client-secret")) {
        // "-" reads the secret from stdin, so it never lands in the shell history or the process list.
        const QString secret = value == QLatin1String("-") ? readStandardInput() : value;
        if (secret.trimmed().isEmpty())
            return fail(QStringLiteral("the client secret is empty"));
        manager.setClientSecret(secret);
        cliOut(QStringLiteral("client-secret set\n"));
    } else if (key == QLatin1String("target-folder")) {
        manager.setTargetFolder(value);
        cliOut(QStringLiteral("target-folder: %1\n").arg(manager.getTargetFolder()));
    } else if (key == QLatin1String("date-subfolders")) {
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return fail(QStringLiteral("date-subfolders takes on or off, not '%1'").arg(value));
        manager.setCreateDateSubfolder(value == QLatin1String("on"));
        cliOut(QStringLiteral("date-subfolders: %1\n").arg(value));
    } else if (key == QLatin1String("min-video-mb")) {
        bool ok = false;
        const qint64 megabytes = value.toLongLong(&ok);
        if (!ok || megabytes < 1)
            return fail(QStringLiteral("min-video-mb takes a whole number of megabytes from 1, not '%1'").arg(value));
        manager.setMinVideoSizeMB(megabytes);
        cliOut(QStringLiteral("min-video-mb: %1\n").arg(manager.getMinVideoSizeMB()));
    } else {
        return fail(QStringLiteral("unknown key '%1' (client-id, client-secret, target-folder, date-subfolders, "
                                   "min-video-mb)")
                        .arg(key));
    }
    return CliExit::ok;
}

QCoro::Task<int> runConfig(QStringList args) {
    const QString action = args.value(0);
    const bool showPlain = action == QLatin1String("show") && args.size() == 1;
    const bool showJson = action == QLatin1String("show") && args.size() == 2 && args[1] == QLatin1String("--json");
    const bool setOne = action == QLatin1String("set") && args.size() == 3;
    if (!showPlain && !showJson && !setOne) {
        cliErr(usage);
        co_return CliExit::usage;
    }

    AuthManager& manager = AuthManager::shared();
    co_await manager.ready();
    if (!setOne)
        co_return show(manager, showJson);

    const int result = set(manager, args[1], args[2]);
    if (result != CliExit::ok)
        co_return result;
    if (!co_await manager.flushSecrets()) {
        cliErr(QStringLiteral("The system keyring refused to store the secret; it lasts only for this run.\n"));
        co_return CliExit::failed;
    }
    co_return CliExit::ok;
}

const CliRegistration config({
    QStringLiteral("config"),
    QStringLiteral("config show [--json] | config set KEY VALUE"),
    QStringLiteral("Show or change the Google client credentials and the sync settings"),
    QStringLiteral("Keys:\n"
                   "  client-id VALUE        the OAuth client ID of your Google Cloud desktop client\n"
                   "  client-secret VALUE|-  its client secret; '-' reads it from stdin (kept in the system keyring)\n"
                   "  target-folder VALUE    Drive folder name, folder link or folder ID (default DJI_Media)\n"
                   "  date-subfolders on|off one subfolder per capture date (default on)\n"
                   "  min-video-mb N         videos below N MB count as junk (default 10)\n"
                   "'config show' never prints the secret; times are in the local time zone (TZ)."),
    runConfig,
});

} // namespace
