#pragma once

#include "drive/ResumableSessionRecord.h"
#include "media/ScannedMediaItem.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <deque>

class Ledger;
class ResumableSessionStore;

// The resumable-session records a run deals with: those earlier runs left (finished uploads whose ledger record a
// crash kept from the disk, sessions of files that turn out to be in Drive already) and those of its own finished
// uploads. A finished upload's record is its trace until the ledger's record of the item is on disk; then it goes.
class RunSessions {
public:
    RunSessions(ResumableSessionStore& store, Ledger* ledger) : m_store(store), m_ledger(ledger) {}

    // The records as the run finds them.
    QCoro::Task<void> load();
    // Those of files the ledger holds (a run killed after its ledger write) have nothing left to do: they go with the
    // next dropRecorded().
    void dropThoseRecorded();
    bool contains(const QString& itemId) const { return m_found.contains(itemId); }
    // An earlier run's finished session of this very file (same content) whose ledger record never reached the disk:
    // the record is made from it now. False when there is none.
    bool recordFromCompleted(const ScannedMediaItem& item, const QString& fingerprint, const QString& cloudPath);
    // The item's record goes once the ledger's record of the item is on disk (at once without a ledger).
    void dropOnceRecorded(const QString& itemId);
    // Removes the records whose ledger records are on disk by now.
    QCoro::Task<void> dropRecorded();
    // The run is over: whatever still waits stays in the file for the next run.
    void clear();

private:
    struct ToDrop {
        QString path;
        quint64 generation; // the ledger's, when the item was recorded
    };

    ResumableSessionStore& m_store;
    Ledger* m_ledger;
    QHash<QString, ResumableSessionRecord> m_found; // by file path
    // In the order recorded, so generations only grow from front to back.
    std::deque<ToDrop> m_toDrop;
};
