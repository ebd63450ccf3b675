#pragma once

#include "BenchSupport.h"
#include "ledger/Ledger.h"
#include "media/ScannedMediaItem.h"
#include "upload/UploadEngine.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

// The real UploadEngine and Ledger against an emulator, with a private application folder and an account that
// hands out the emulator's token. Create it before anything reads the application folder.
class UploadRig {
public:
    UploadRig(const QUrl& baseUrl, const QString& accessToken);
    ~UploadRig();

    bool isValid() const { return m_folder.isValid(); }
    UploadEngine& engine() { return *m_engine; }
    Ledger& ledger() { return *m_ledger; }

    // One run to its end on the event loop; none (and the error on stderr) when it failed.
    std::optional<UploadResult> upload(const QList<ScannedMediaItem>& items,
                                       UploadEngine::ProgressCallback onProgress = {});

    static ScannedMediaItem item(const QString& path);

    // Seconds for one run over the single file at `path` into `emulator` through a rig of its own, once the
    // emulator holds all `size` bytes of it; -1 (with why on stderr, naming `bench`) otherwise. With `earlierPath`,
    // the rig first syncs that file untimed, as the app has done before on this link (the folder known, the link
    // measured).
    static double timedUpload(Bench::ChildEmulator& emulator, const QString& path, qint64 size, const char* bench,
                              const QString& earlierPath = QString());

private:
    QTemporaryDir m_folder;
    QString m_token;
    std::unique_ptr<Ledger> m_ledger;
    std::unique_ptr<UploadEngine> m_engine;
};
