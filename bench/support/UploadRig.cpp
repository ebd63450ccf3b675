/*
 * Runs the real UploadEngine against an emulator from plain synchronous benchmark code. The
 * constructor points the XDG folders and endpoints at the rig's own folder and the emulator, and
 * gives the engine one fixed token. upload() runs one engine pass to completion inside a local
 * event loop. timedUpload() times one file's pass, after an optional untimed earlier sync on the
 * same rig.
 */
#include "UploadRig.h"

#include "common/Endpoints.h"
#include "common/TidemarkError.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>

UploadRig::UploadRig(const QUrl& baseUrl, const QString& accessToken) : m_token(accessToken) {
    // Session and ledger files go to a folder of the benchmark's own, never the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.filePath(QStringLiteral("config"))));
    Endpoints::overrideBaseUrlForTesting(baseUrl);
    m_ledger = std::make_unique<Ledger>(m_folder.filePath(QStringLiteral("ledger.json")));
    UploadAccount account;
    account.getValidAccessToken = [this]() -> QCoro::Task<QString> {
        co_return QString(m_token); // a copy: g++ 12 moves from any name in co_return
    };
    // Refreshing returns the same token as before, and the target folder is always "Bench" with no
    // date subfolder.
    account.refreshAccessToken = [this]() -> QCoro::Task<QString> { co_return QString(m_token); };
    account.getTargetFolder = [] { return QStringLiteral("Bench"); };
    account.getCreateDateSubfolder = [] { return false; };
    m_engine = std::make_unique<UploadEngine>(m_ledger.get(), account);
}

UploadRig::~UploadRig() {
    // The engine was given the ledger's raw pointer, so the engine is destroyed first. The
    // endpoint override is then cleared for whatever runs next.
    m_engine.reset();
    m_ledger.reset();
    Endpoints::overrideBaseUrlForTesting(QUrl());
}

std::optional<UploadResult> UploadRig::upload(const QList<ScannedMediaItem>& items,
                                              UploadEngine::ProgressCallback onProgress) {
    QEventLoop loop;
    std::optional<UploadResult> result;
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<UploadResult> run = m_engine->uploadItems(items, onProgress);
            result = co_await run;
        } catch (const TidemarkError& error) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(error.localizedDescription()));
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<void> running = body();
    // If the coroutine already finished synchronously, its quit() came before any loop was
    // running, so exec would block forever. `running` keeps the task alive while the loop spins.
    if (!done)
        loop.exec();
    return result;
}

ScannedMediaItem UploadRig::item(const QString& path) {
    const QFileInfo info(path);
    ScannedMediaItem item;
    item.filename = info.fileName();
    item.fileURL = QUrl::fromLocalFile(info.absoluteFilePath());
    item.sizeBytes = info.size();
    // The file's last-modified time stands as its creation date, and every item is a selected
    // video.
    item.creationDate = info.lastModified();
    item.kind = MediaKind::video;
    item.isSelected = true;
    return item;
}

double UploadRig::timedUpload(Bench::ChildEmulator& emulator, const QString& path, qint64 size, const char* bench,
                              const QString& earlierPath) {
    UploadRig rig(emulator.baseUrl(), emulator.mintAccessToken());
    if (!earlierPath.isEmpty()) {
        // The earlier sync runs on the same rig before the timer starts, so folder lookup and
        // creation are finished before the timed pass.
        const std::optional<UploadResult> earlier = rig.upload({item(earlierPath)});
        if (!earlier || earlier->uploadedCount != 1) {
            std::fprintf(stderr, "%s: the earlier sync did not upload its file\n", bench);
            return -1;
        }
    }
    QElapsedTimer timer;
    timer.start();
    const std::optional<UploadResult> result = rig.upload({item(path)});
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The stored size is checked after the timer is read, so the state query is not counted. The
    // return is -1 on any mismatch.
    if (!result || result->uploadedCount != 1 || emulator.storedSize(QFileInfo(path).fileName()) != size) {
        std::fprintf(stderr, "%s: our upload did not store the file\n", bench);
        return -1;
    }
    return seconds;
}
