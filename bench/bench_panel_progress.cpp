// The panel model over a card of 10,000 files while the first of them uploads: how long the model takes to handle
// one progress snapshot of the engine (the uploading row's badge and the progress property), and, for comparison,
// a change of the queue (every row in panel order again).
#include "BenchSupport.h"
#include "account/AuthManager.h"
#include "common/Endpoints.h"
#include "media/DeviceDetector.h"
#include "panel/PanelModel.h"
#include "platform/FileSecretStore.h"
#include "platform/VolumeSource.h"
#include "session/CardSession.h"
#include "upload/UploadEngine.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int fileCount = 10000;
constexpr int filesPerFolder = 999;
constexpr int snapshots = 500;
constexpr double goalMs = 2;

// Photos of a few kB each, and one large clip, the newest, which the run takes first and sends slowly.
void makeCard(const QString& dcim) {
    for (int i = 0; i < fileCount - 1; ++i) {
        const QString folder = dcim + QStringLiteral("/%1MEDIA").arg(100 + i / filesPerFolder);
        if (i % filesPerFolder == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/DJI_%1.JPG").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(1000 + i % 4096))
            qFatal("cannot create %s", qPrintable(file.fileName()));
        file.close();
        // Older than the clip: the clip leads the panel's order.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-100000 + i), QFileDevice::FileModificationTime);
    }
    if (!Bench::writeContentFile(dcim + QStringLiteral("/100MEDIA/DJI_CLIP.MP4"), 64 * 1024 * 1024))
        qFatal("cannot create the clip");
}

// The card as a plain folder: the platform's source lists only real mount points.
class FolderVolumes : public VolumeSource {
public:
    explicit FolderVolumes(QString folder) : m_folder(std::move(folder)) {}
    std::optional<QStringList> mountedVolumes() const override { return QStringList{m_folder}; }

private:
    QString m_folder;
};

// Runs the event loop until the condition holds, at most `ms`.
bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

double medianMs(const std::function<void()>& step, int times) {
    std::vector<double> values;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        values.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return Bench::median(values);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(Bench::scratchParent() + QStringLiteral("/bench_panel_progress-XXXXXX"));
    if (!dir.isValid())
        qFatal("no temporary folder");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    makeCard(dir.filePath(QStringLiteral("volumes/CARD/DCIM")));

    // A slow link keeps the clip uploading while the snapshots are timed.
    Bench::ChildEmulator emulator;
    if (!emulator.start({QStringLiteral("--bandwidth-mbps"), QStringLiteral("2")}))
        qFatal("the emulator did not start");
    Endpoints::overrideBaseUrlForTesting(emulator.baseUrl());
    const QString token = emulator.mintAccessToken();
    UploadAccount account;
    account.getValidAccessToken = [token]() -> QCoro::Task<QString> { co_return QString(token); };
    account.refreshAccessToken = account.getValidAccessToken;
    account.getTargetFolder = [] { return QStringLiteral("Bench"); };
    account.getCreateDateSubfolder = [] { return false; };

    AuthManager auth(std::make_shared<FileSecretStore>(dir.filePath(QStringLiteral("secrets"))));
    PanelModel::Services services;
    services.detector =
        std::make_unique<DeviceDetector>(std::make_unique<FolderVolumes>(dir.filePath(QStringLiteral("volumes/CARD"))));
    services.authManager = &auth;
    services.uploadAccount = account;
    services.ledgerFilePath = dir.filePath(QStringLiteral("ledger.json"));
    PanelModel panel(std::move(services));
    panel.detector().scanExistingVolumes();
    QCoro::waitFor(panel.scanAllConnectedVolumes());
    if (panel.checklist()->rowCount() != fileCount) {
        std::fprintf(stderr, "bench_panel_progress: the panel shows %d rows\n", panel.checklist()->rowCount());
        return 1;
    }

    panel.selectAllItems();
    QCoro::Task<UploadRunOutcome> run = panel.session().sync(panel.selectedItems());
    UploadEngine& engine = panel.uploadEngine();
    if (!waitFor([&] { return engine.currentProgress() && engine.currentProgress()->currentFileProgress > 0; },
                 60000)) {
        std::fprintf(stderr, "bench_panel_progress: the upload did not start\n");
        return 1;
    }

    // The clip's row shows the upload: a snapshot has a row to redraw.
    const int clipRow = panel.checklist()->indexOf(engine.currentUploadingItemId().value_or(QString()));
    if (clipRow < 0 || !panel.checklist()->rows()[clipRow].current) {
        std::fprintf(stderr, "bench_panel_progress: no row shows the upload\n");
        return 1;
    }
    // The engine's own signal, through the session to the panel, as a snapshot arrives.
    const double progressMs = medianMs([&] { Q_EMIT engine.currentProgressChanged(); }, snapshots);
    const double queueMs = medianMs([&] { Q_EMIT engine.queuedItemIdsChanged(); }, 20);

    panel.cancelUpload();
    waitFor([&] { return !panel.isSyncRunning(); }, 60000);
    Endpoints::overrideBaseUrlForTesting(QUrl());
    Bench::printLine(QStringLiteral("panel model with %1 rows: a progress snapshot handled in %2 ms (median of %3), "
                                    "goal <= %4 ms; a queue change %5 ms")
                         .arg(fileCount)
                         .arg(progressMs, 0, 'f', 4)
                         .arg(snapshots)
                         .arg(goalMs, 0, 'f', 0)
                         .arg(queueMs, 0, 'f', 1),
                     goalMs / progressMs);
    return 0;
}
