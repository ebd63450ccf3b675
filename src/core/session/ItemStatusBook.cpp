/*
 * Keeps what is known of each item as id sets: selected, synced by record, name matches from
 * another account, findings of content checks, and the current run's members, completions and
 * deferrals. Scans, ledger changes, engine events, verdicts and refusals each come in through one
 * method. Each method returns the ids whose state it changed, so the session can publish exactly
 * those. A finding overrides the ledger: scans and ledger changes skip items that have one.
 */
#include "session/ItemStatusBook.h"

namespace {

// The ids in one set and not the other.
QSet<QString> differing(const QSet<QString>& a, const QSet<QString>& b) {
    // The symmetric difference. For example, a = {x, y} and b = {y, z} give {x, z}.
    QSet<QString> changed;
    for (const QString& id : a) {
        if (!b.contains(id))
            changed.insert(id);
    }
    for (const QString& id : b) {
        if (!a.contains(id))
            changed.insert(id);
    }
    return changed;
}

} // namespace

bool ItemStatusBook::isSynced(const QString& id) const {
    // A completion counts only while nothing distrusts the item. An item completed in this run
    // that a later verification finds missing has its finding added and drops out of m_synced, so
    // it reads as not synced.
    return m_synced.contains(id) || (m_completedInRun.contains(id) && !isDistrusted(id));
}

QSet<QString> ItemStatusBook::takeScan(const QList<ScannedMediaItem>& items, const LedgerLookup& ledger) {
    // The new selection starts from the old one, so ids no longer on any card stay selected. The
    // synced set and the name-match set are rebuilt from this scan alone.
    QSet<QString> selected = m_selected;
    QSet<QString> synced;
    QSet<QString> nameMatches;
    for (const ScannedMediaItem& item : items) {
        const QString id = item.id();
        // What a check found outweighs the ledger; a record of another account vouches for nothing here.
        if (!m_findings.contains(id)) {
            switch (ledger(item)) {
            case LedgerMatch::synced:
                synced.insert(id);
                break;
            case LedgerMatch::otherAccount:
                nameMatches.insert(id);
                break;
            case LedgerMatch::none:
                break;
            }
        }
        // The user's current choice stands; new, usable items are added.
        if (m_selected.contains(id) || synced.contains(id))
            continue;
        if (!item.isJunk && !item.isCorrupt)
            selected.insert(id);
    }
    // The changed set covers all three sets, so an item that only moved between synced and name
    // match is still reported.
    QSet<QString> changed = differing(m_selected, selected);
    changed.unite(differing(m_synced, synced));
    changed.unite(differing(m_nameMatches, nameMatches));
    m_selected = std::move(selected);
    m_synced = std::move(synced);
    m_nameMatches = std::move(nameMatches);
    return changed;
}

QSet<QString> ItemStatusBook::takeNoCards() {
    // What checks found and the name matches stay: they concern the files, which may come back.
    QSet<QString> changed = m_selected;
    changed.unite(m_synced);
    m_selected.clear();
    m_synced.clear();
    return changed;
}

// Only adds synced items and never removes any. A newly synced item is also deselected, so it does
// not go into the next run.
QSet<QString> ItemStatusBook::takeLedgerChange(const QList<ScannedMediaItem>& items, const LedgerLookup& ledger) {
    QSet<QString> changed;
    for (const ScannedMediaItem& item : items) {
        const QString id = item.id();
        if (m_synced.contains(id) || m_findings.contains(id) || ledger(item) != LedgerMatch::synced)
            continue;
        m_synced.insert(id);
        m_selected.remove(id);
        changed.insert(id);
    }
    return changed;
}

// An empty id, as the engine may send, changes nothing.
QSet<QString> ItemStatusBook::takeCompletion(const QString& id) {
    if (id.isEmpty())
        return {};
    m_synced.insert(id);
    m_completedInRun.insert(id);
    m_nameMatches.remove(id);
    m_findings.remove(id);
    m_selected.remove(id);
    return {id};
}

QSet<QString> ItemStatusBook::takeDeferral(const QString& id) {
    if (id.isEmpty())
        return {};
    m_deferred.insert(id);
    return {id};
}

// A new finding replaces an older one for the same id. Every key is returned as changed, even when
// its state was already the same.
QSet<QString> ItemStatusBook::takeFindings(const QHash<QString, DriveFinding>& findings) {
    QSet<QString> changed;
    for (auto it = findings.cbegin(); it != findings.cend(); ++it) {
        m_findings.insert(it.key(), it.value());
        m_nameMatches.remove(it.key());
        m_synced.remove(it.key());
        m_selected.insert(it.key());
        changed.insert(it.key());
    }
    return changed;
}

QSet<QString> ItemStatusBook::takeDeletion(const QSet<QString>& ids) {
    QSet<QString> changed;
    for (const QString& id : ids) {
        // The bitwise | evaluates both removals; with || an item that was selected would keep its
        // synced mark.
        if (m_selected.remove(id) | m_synced.remove(id))
            changed.insert(id);
    }
    return changed;
}

QSet<QString> ItemStatusBook::setSelected(const QString& id, bool selected) {
    // A request that matches the current state returns nothing, so no row redraws.
    if (selected == m_selected.contains(id))
        return {};
    if (selected)
        m_selected.insert(id);
    else
        m_selected.remove(id);
    return {id};
}

QSet<QString> ItemStatusBook::setSelection(QSet<QString> ids) {
    QSet<QString> changed = differing(m_selected, ids);
    m_selected = std::move(ids);
    return changed;
}

void ItemStatusBook::runStarted(const QList<ScannedMediaItem>& items) {
    // As the engine's own run state: completions and deferrals are those of the newest run.
    m_completedInRun.clear();
    m_deferred.clear();
    for (const ScannedMediaItem& item : items)
        m_inRun.insert(item.id());
}

// clear leaves the moved-from set definitely empty, which isRunning relies on.
QSet<QString> ItemStatusBook::runEnded() {
    QSet<QString> changed = std::move(m_inRun);
    m_inRun.clear();
    return changed;
}
