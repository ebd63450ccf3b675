#pragma once

#include "media/ScannedMediaItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// What a content check (a deletion's or a card's verification) found of an item the ledger took for synced.
enum class DriveFinding { notInDrive, copyDiffers };

// The one answer to what the session knows of each item: selected, synced, known by name only from another account,
// not (or differently) in Drive, in a run, left for a later run. Fed by scans, ledger changes, engine completions,
// verdicts and deletion refusals. Every change returns the ids whose state it changed, so a view redraws only those.
class ItemStatusBook {
public:
    enum class LedgerMatch { none, synced, otherAccount };
    using LedgerLookup = std::function<LedgerMatch(const ScannedMediaItem&)>;

    // Queries.
    bool isSelected(const QString& id) const { return m_selected.contains(id); }
    // By a ledger record or a completion of this session, unless a check or another account's record says otherwise.
    bool isSynced(const QString& id) const;
    // Synced by the ledger's word (or a completion) as the last scan and later events left it.
    const QSet<QString>& syncedByRecord() const { return m_synced; }
    const QSet<QString>& selected() const { return m_selected; }
    const QSet<QString>& nameMatches() const { return m_nameMatches; }
    const QHash<QString, DriveFinding>& findings() const { return m_findings; }
    // A finding or a name match: the ledger's word on the item does not count.
    bool isDistrusted(const QString& id) const { return m_findings.contains(id) || m_nameMatches.contains(id); }
    // Part of the run in progress and not completed yet (its file must stay on the card).
    bool isInRun(const QString& id) const { return m_inRun.contains(id) && !m_completedInRun.contains(id); }
    bool isRunning() const { return !m_inRun.isEmpty(); }
    bool isCompletedInRun(const QString& id) const { return m_completedInRun.contains(id); }
    bool isDeferred(const QString& id) const { return m_deferred.contains(id); }

    // A scan's items: the records say what is synced, and new usable items join the user's selection.
    QSet<QString> takeScan(const QList<ScannedMediaItem>& items, const LedgerLookup& ledger);
    // No card is connected.
    QSet<QString> takeNoCards();
    // Records written since the scan (another process, another panel): their items count as synced.
    QSet<QString> takeLedgerChange(const QList<ScannedMediaItem>& items, const LedgerLookup& ledger);
    // The engine finished the item (uploaded, or found in Drive already).
    QSet<QString> takeCompletion(const QString& id);
    // Another uploader of this machine holds the item's file: left for a later run.
    QSet<QString> takeDeferral(const QString& id);
    // What a verification or a refused deletion found: such items are offered for sync again.
    QSet<QString> takeFindings(const QHash<QString, DriveFinding>& findings);
    // The items' files left the card.
    QSet<QString> takeDeletion(const QSet<QString>& ids);

    QSet<QString> setSelected(const QString& id, bool selected);
    QSet<QString> setSelection(QSet<QString> ids);

    void runStarted(const QList<ScannedMediaItem>& items);
    QSet<QString> runEnded();

private:
    QSet<QString> m_selected;
    QSet<QString> m_synced;
    QSet<QString> m_nameMatches;
    QHash<QString, DriveFinding> m_findings;
    QSet<QString> m_inRun;
    QSet<QString> m_completedInRun;
    QSet<QString> m_deferred;
};
