#include "DriveEmulator.h"

#include <httplib.h>

#include <mutex>
#include <thread>

// First cut: serves nothing yet; the routes follow.
class DriveEmulator::Private {
public:
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
};

QByteArray DriveEmulator::RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString DriveEmulator::RecordedRequest::queryItem(const QString&) const {
    return {};
}

bool DriveEmulator::File::isFolder() const {
    return mimeType == QLatin1String(folderMimeType);
}

DriveEmulator::DriveEmulator() : DriveEmulator(Options()) {}

DriveEmulator::DriveEmulator(Options options) : d(std::make_unique<Private>()) {
    d->options = std::move(options);
}

DriveEmulator::~DriveEmulator() {
    stop();
}

bool DriveEmulator::start() {
    d->port = d->options.port ? (d->server.bind_to_port("127.0.0.1", d->options.port) ? d->options.port : -1)
                              : d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        return false;
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    return true;
}

void DriveEmulator::stop() {
    if (d->thread.joinable()) {
        d->server.stop();
        d->thread.join();
    }
}

quint16 DriveEmulator::port() const {
    return quint16(d->port);
}
QUrl DriveEmulator::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(d->port));
}
QString DriveEmulator::defaultClientId() {
    return {};
}
QString DriveEmulator::defaultClientSecret() {
    return {};
}
QString DriveEmulator::redirectUri() {
    return QStringLiteral("http://127.0.0.1:8085/oauth/callback");
}
QString DriveEmulator::driveFileScope() {
    return QStringLiteral("https://www.googleapis.com/auth/drive.file");
}
QString DriveEmulator::rootFolderId() {
    return {};
}
void DriveEmulator::addClient(const QString&, const QString&) {}
DriveEmulator::Tokens DriveEmulator::mintTokens() {
    return {};
}
void DriveEmulator::expireAllTokens() {}
void DriveEmulator::denyNextAuthorization() {}
void DriveEmulator::failNext(int, const QString&, const QString&, int, const QByteArray&, const Headers&) {}
void DriveEmulator::dropConnectionDuringNextBody(const QString&, const QString&, qint64) {}
void DriveEmulator::keepOnlyBytesOfNextChunk(qint64) {}
void DriveEmulator::forgetSession(const QString&) {}
void DriveEmulator::forgetAllSessions() {}
void DriveEmulator::setLatencyMs(int) {}
void DriveEmulator::setBandwidthMbps(double) {}
QList<DriveEmulator::RecordedRequest> DriveEmulator::requests() const {
    return {};
}
void DriveEmulator::clearRequests() {}
QList<DriveEmulator::File> DriveEmulator::files() const {
    return {};
}
QList<DriveEmulator::File> DriveEmulator::folders() const {
    return {};
}
std::optional<DriveEmulator::File> DriveEmulator::file(const QString&) const {
    return std::nullopt;
}
QList<DriveEmulator::Session> DriveEmulator::sessions() const {
    return {};
}
QString DriveEmulator::createFolder(const QString&, const QString&) {
    return {};
}
QString DriveEmulator::addFile(const QString&, const QString&, const QByteArray&, const QString&) {
    return {};
}
QString DriveEmulator::addFile(const QString&, const QString&, qint64, const QString&) {
    return {};
}
QByteArray DriveEmulator::stateJson() const {
    return "{}";
}
