#pragma once

#include "media/ScannedMediaItem.h"
#include "upload/ContentCheck.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class MediaVerifier;

// Deletes synced media from a card, one item or a batch, together with the camera's proxy and thumbnail files.
// What to delete and whether the user agreed is the front end's business. Files are removed on the thread pool,
// since a card can be slow.
//
// Footage goes only when Drive holds it at that moment: every item that is neither junk nor corrupt is first put to
// the content check (MediaVerifier, the one verify uses) and removed only when Drive holds a non-trashed copy with its
// size and MD5, and only if the file has not changed since it was read. Everything else stays and is reported with
// the check's reason; without a verifier nothing of the kind goes. Junk and corrupt items go by the user's choice.
// A proxy (.LRF) or thumbnail (.THM) belongs to the video of its name and goes only with that video.
class CardCleaner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY isDeletingChanged)
    // While Drive is asked about the footage of an execute call, and how far that check is (0 to 1).
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY checkProgressChanged)
    Q_PROPERTY(double checkProgress READ checkProgress NOTIFY checkProgressChanged)

public:
    // Companion extensions, in the order they are looked for.
    static const QStringList companionExtensions;

    // A media file that stayed where it was because it could not be removed, and why.
    struct Failure {
        QString path;
        QString error;
        bool operator==(const Failure&) const = default;
    };
    // A media file that stayed because the content check did not confirm it.
    struct Kept {
        ScannedMediaItem item;
        ContentCheck::Result reason = ContentCheck::Result::unreachable;
        QString detail;
        bool operator==(const Kept&) const = default;
    };
    // What the last execute call did.
    struct Report {
        QList<ScannedMediaItem> deleted;     // removed (or, for junk and corrupt items, already gone)
        QList<ScannedMediaItem> alreadyGone; // footage no longer on the card: nothing removed, companions kept
        QList<Kept> kept;
        QList<Failure> failed;
        int removedCount = 0;
        qint64 freedBytes = 0;
        // A kept item's check found no valid sign-in.
        bool signInNeeded() const;
    };

    // The mount point an item's file lives on; nothing outside it is touched. Called on a worker thread.
    using VolumeRootResolver = std::function<QString(const QString& filePath)>;

    explicit CardCleaner(QObject* parent = nullptr);

    bool isDeleting() const { return m_isDeleting; }
    bool isChecking() const { return m_isChecking; }
    double checkProgress() const { return m_checkProgress; }
    // Set before the execute call's onSuccess is called (or, when it is not called, before it returns).
    const Report& lastReport() const { return m_lastReport; }

    // onSuccess gets the freed bytes: the item's recorded size (also when a junk or corrupt item was already gone)
    // plus its companions. It is not called when the file stays (kept by the check, or not removable: see
    // lastReport().failed).
    QCoro::Task<> executeSingleDelete(ScannedMediaItem item, std::function<void(qint64 freedBytes)> onSuccess);
    // onSuccess gets the number of media files removed and the freed bytes; called once for a non-empty list,
    // also when some files stayed (lastReport() says which and why).
    QCoro::Task<> executeBatchDelete(QList<ScannedMediaItem> items,
                                     std::function<void(int removedCount, qint64 freedBytes)> onSuccess);

    // By default the folder that holds the file's DCIM.
    void setVolumeRootResolver(VolumeRootResolver resolver);
    void setVerifier(MediaVerifier* verifier);

Q_SIGNALS:
    void isDeletingChanged();
    void checkProgressChanged();
    // Emitted with the items an execute call kept because the check did not confirm them, before it reports.
    void itemsKept(const QList<CardCleaner::Kept>& kept);

private:
    // Checks the footage, removes what may go and fills lastReport().
    QCoro::Task<> run(QList<ScannedMediaItem> items);
    void setCheckState(bool checking, double progress);
    void setIsDeleting(bool deleting);

    bool m_isDeleting = false;
    bool m_isChecking = false;
    double m_checkProgress = 0;
    Report m_lastReport;
    VolumeRootResolver m_volumeRootOf;
    QPointer<MediaVerifier> m_verifier;
};

Q_DECLARE_METATYPE(CardCleaner::Kept)
