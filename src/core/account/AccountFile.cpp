#include "account/AccountFile.h"

#include <QCoreApplication>

#include "common/AppPaths.h"
#include "common/PrivateFile.h"
#include "common/SharedFileLock.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

// Folder events come in bursts (temporary file, rename, lock files): one look after the burst.
constexpr int folderSettleMs = 150;

// The members of auth.json as stored. A missing file and an unreadable one are both empty; an unreadable one is first
// moved aside so that whatever it held is not destroyed by the next write.
QJsonObject readConfigObject(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    QFile file(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            if (AuthConfig::fromJson(bytes))
                return QJsonDocument::fromJson(bytes).object();
            if (bytes.trimmed().isEmpty())
                return {};
        }
    }
    PrivateFile::setAside(path);
    return {};
}

AuthConfig configOf(const QJsonObject& object) {
    return AuthConfig::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).value_or(AuthConfig{});
}

QJsonObject objectOf(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

AccountFile::AccountFile(QObject* parent)
    : QObject(parent), m_path(AppPaths::fileInApplicationFolder(QStringLiteral("auth.json"))) {
    m_seenStamp = FileStamp::of(m_path);
    m_values = configOf(readConfigObject(m_path));
    for (const QString& key : AuthConfig::secretKeys()) {
        if (m_values.field(key)->has_value())
            m_secretsKeptInFile.insert(key);
    }
    // Another process (the app, a CLI) may change the file at any time: watched through its folder, because an
    // atomic replacement ends a watch on the file itself.
    m_folderTimer.setSingleShot(true);
    m_folderTimer.setInterval(folderSettleMs);
    connect(&m_folderTimer, &QTimer::timeout, this, &AccountFile::reloadIfChangedElsewhere);
    m_watcher.addPath(QFileInfo(m_path).absolutePath());
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_folderTimer.start(); });
}

void AccountFile::save(const QStringList& changedFileKeys) {
    for (const QString& key : changedFileKeys)
        m_unsavedFileKeys.insert(key);
    // Other processes write the same file: only the members this one changed are written, into the file as it stands
    // under the lock.
    SharedFileLock lock = SharedFileLock::forFile(m_path);
    if (!lock.lock()) {
        qWarning().noquote() << QCoreApplication::translate(
                                    "AccountFile",
                                    "%1; the settings are kept in memory and written with the next change")
                                    .arg(SharedFileLock::describeFailure(lock.failure(), lock.holderDescription(),
                                                                         QStringLiteral("auth.json")));
        return;
    }
    QJsonObject file = readConfigObject(m_path);
    const QJsonObject mine = objectOf(m_values.toJson(m_secretsKeptInFile));
    for (const QString& key : std::as_const(m_unsavedFileKeys)) {
        if (mine.contains(key))
            file.insert(key, mine.value(key));
        else
            file.remove(key);
    }
    if (!PrivateFile::writeAtomically(m_path, QJsonDocument(file).toJson(QJsonDocument::Compact)))
        return;
    m_unsavedFileKeys.clear();
    m_seenStamp = FileStamp::of(m_path);
    takeInFromFile(file);
}

void AccountFile::reloadIfChangedElsewhere() {
    const FileStamp stamp = FileStamp::of(m_path);
    if (stamp == m_seenStamp)
        return;
    m_seenStamp = stamp;
    takeInFromFile(readConfigObject(m_path));
}

void AccountFile::takeInFromFile(const QJsonObject& file) {
    const QJsonObject mine = objectOf(m_values.toJson());
    QJsonObject merged = mine;
    bool accountChanged = false;
    bool settingsChanged = false;
    for (const QString& key :
         {QStringLiteral("clientId"), QStringLiteral("tokenExpiry"), QStringLiteral("userEmail"),
          QStringLiteral("accountId"), QStringLiteral("signInExpired"), QStringLiteral("targetFolder"),
          QStringLiteral("createDateSubfolder"), QStringLiteral("minVideoSizeMB"),
          QStringLiteral("uploadSpeedLimitMBps"), QStringLiteral("outageWaitMinutes")}) {
        if (m_unsavedFileKeys.contains(key) || file.value(key) == mine.value(key))
            continue;
        if (file.contains(key))
            merged.insert(key, file.value(key));
        else
            merged.remove(key);
        (AuthConfig::settingsFileKeys().contains(key) ? settingsChanged : accountChanged) = true;
    }
    if (!accountChanged && !settingsChanged)
        return;
    AuthConfig adopted = configOf(merged);
    adopted.clientSecret = m_values.clientSecret;
    adopted.accessToken = m_values.accessToken;
    adopted.refreshToken = m_values.refreshToken;
    m_values = std::move(adopted);
    if (settingsChanged)
        Q_EMIT settingsChangedElsewhere();
    // A sign-in or sign-out elsewhere changed the tokens in the secret store too.
    if (accountChanged)
        Q_EMIT accountChangedElsewhere();
}
