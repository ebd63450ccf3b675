/*
 * Drives an ItemStatusBook through scripted event sequences, then checks the facts it holds for
 * each item and the ids the last event reported as changed. Each data row is a short event script.
 * events() turns each event into a verb and a list of item names and applies it to a fresh book,
 * using a fixed five-item scan and an editable ledger map. stateOf encodes the resulting book and
 * namesOf encodes the final change set, and both are compared with the row. The ledger lookup
 * reads the map by reference, so record and other events alter what later scans and ledger changes
 * see.
 */
#include "session/ItemStatusBook.h"

#include <QHash>
#include <QTest>

#include <algorithm>

namespace {

// Five items: A new, B in the ledger, C junk, D known only from another account, E corrupt.
ScannedMediaItem item(const QString& name, bool junk = false, bool corrupt = false) {
    // Every item gets the same size and a path under one card folder, so items differ only by name
    // and the junk and corrupt flags. events() also builds run items with this, and there both
    // flags stay false.
    ScannedMediaItem item;
    item.filename = name;
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/card/DCIM/100MEDIA/") + name);
    item.sizeBytes = 1000;
    item.isJunk = junk;
    item.isCorrupt = corrupt;
    return item;
}

// This is the scan that every scan and record event hands to the book. stateOf reports these five
// in this order, so each expected state string lists A to E.
const QList<ScannedMediaItem> items = {item("A"), item("B"), item("C", true), item("D"), item("E", false, true)};

// This has to give the same string that id() of item(name) gives. The ledger map, the event ids
// and stateOf's queries through i.id() all meet on it, so a mismatch would leave B and D unmatched
// by the lookup.
QString idOf(const QString& name) {
    return QStringLiteral("/card/DCIM/100MEDIA/") + name;
}

// One letter per fact: S selected, Y synced, N name match, M not in Drive, D Drive copy differs, R in the run,
// F left for a later run; "-" for none.
QString stateOf(const ItemStatusBook& book) {
    // Letters are appended in a fixed order, so a fact set always reads one way: D after a scan
    // gives "SN", never "NS".
    QStringList parts;
    for (const ScannedMediaItem& i : items) {
        const QString id = i.id();
        QString facts;
        if (book.isSelected(id))
            facts += 'S';
        if (book.isSynced(id))
            facts += 'Y';
        if (book.nameMatches().contains(id))
            facts += 'N';
        if (const auto found = book.findings().constFind(id); found != book.findings().cend())
            facts += *found == DriveFinding::notInDrive ? 'M' : 'D';
        if (book.isInRun(id))
            facts += 'R';
        if (book.isDeferred(id))
            facts += 'F';
        parts.append(i.filename + '=' + (facts.isEmpty() ? QStringLiteral("-") : facts));
    }
    return parts.join(' ');
}

// Ids are cut to their last path segment and sorted, so the result does not depend on QSet order.
// An empty set gives the empty string that rows use for "nothing changed".
QString namesOf(const QSet<QString>& ids) {
    QStringList names;
    for (const QString& id : ids)
        names.append(id.section('/', -1));
    std::sort(names.begin(), names.end());
    return names.join(',');
}

} // namespace

class TestItemStatusBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void events_data() {
        QTest::addColumn<QString>("events"); // "; "-separated, applied in order
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("changed"); // the ids the last event reported

        // The first scan preselects A and D as usable and unsynced. B is synced and so stays
        // unselected, yet it is still reported as changed. C (junk) and E (corrupt) get no facts,
        // and D's N comes from its otherAccount ledger match.
        QTest::newRow("a scan preselects new usable items") << "scan"
                                                            << "A=S B=Y C=- D=SN E=-"
                                                            << "A,B,D";
        QTest::newRow("a rescan keeps the user's choice and adds new items") << "scan; deselect A; select C; scan"
                                                                             << "A=S B=Y C=S D=SN E=-"
                                                                             << "A";
        // The rescan leaves B both synced and selected and reports nothing, so the user's choice
        // outlives the synced status.
        QTest::newRow("a synced item the user selected stays selected") << "scan; select B; scan"
                                                                        << "A=S B=SY C=- D=SN E=-"
                                                                        << "";
        // The other event only edits the ledger map and calls nothing on the book, so the change
        // set is the second scan's. B loses Y, gains a name match and is preselected like any
        // unsynced usable item.
        QTest::newRow("another account's record stops counting at the next scan") << "scan; other B; scan"
                                                                                  << "A=S B=SN C=- D=SN E=-"
                                                                                  << "B";
        QTest::newRow("a new ledger record: synced and deselected") << "scan; record A"
                                                                    << "A=Y B=Y C=- D=SN E=-"
                                                                    << "A";
        // Recording D turns its otherAccount match into synced: D is deselected, but its N stays.
        QTest::newRow("a ledger record outweighs a name match") << "scan; record D"
                                                                << "A=S B=Y C=- D=YN E=-"
                                                                << "D";
        // Once B has been found missing, the new ledger record neither restores Y nor drops M, and
        // the book reports no change.
        QTest::newRow("a ledger record does not outweigh a finding") << "scan; missing B; record B"
                                                                     << "A=S B=SM C=- D=SN E=-"
                                                                     << "";
        QTest::newRow("a completion: synced, deselected") << "scan; complete A"
                                                          << "A=Y B=Y C=- D=SN E=-"
                                                          << "A";
        QTest::newRow("a completion clears a name match") << "scan; complete D"
                                                          << "A=S B=Y C=- D=Y E=-"
                                                          << "D";
        QTest::newRow("a completion without an id changes nothing") << "scan; complete"
                                                                    << "A=S B=Y C=- D=SN E=-"
                                                                    << "";
        QTest::newRow("a check finds a synced item missing: offered for sync") << "scan; missing B"
                                                                               << "A=S B=SM C=- D=SN E=-"
                                                                               << "B";
        QTest::newRow("a check finds a different copy") << "scan; differs B"
                                                        << "A=S B=SD C=- D=SN E=-"
                                                        << "B";
        QTest::newRow("a finding outlasts a rescan") << "scan; missing B; scan"
                                                     << "A=S B=SM C=- D=SN E=-"
                                                     << "";
        QTest::newRow("an upload clears a finding") << "scan; missing B; complete B"
                                                    << "A=S B=Y C=- D=SN E=-"
                                                    << "B";
        // A completed during the run, so it became synced and deselected. The later missing
        // finding takes away Y and selects A again.
        QTest::newRow("a finding after this session's upload distrusts it")
            << "scan; run A; complete A; runEnd; missing A"
            << "A=SM B=Y C=- D=SN E=-"
            << "A";
        // Completing A takes it out of the run, while D keeps its R until the run ends.
        QTest::newRow("items of a run until they complete") << "scan; run A,D; complete A"
                                                            << "A=Y B=Y C=- D=SNR E=-"
                                                            << "A";
        // runEnded reports every item the run started with, including A, which had already
        // completed.
        QTest::newRow("the end of a run releases its items") << "scan; run A,D; complete A; runEnd"
                                                             << "A=Y B=Y C=- D=SN E=-"
                                                             << "A,D";
        // A deferral keeps A selected and in its run and adds F.
        QTest::newRow("a deferred item stays selected and in its run") << "scan; run A; defer A"
                                                                       << "A=SRF B=Y C=- D=SN E=-"
                                                                       << "A";
        // The change set is empty because events() clears it for a run. Only the state shows that
        // A has lost its F.
        QTest::newRow("a new run forgets the last run's deferrals") << "scan; run A; defer A; runEnd; run A"
                                                                    << "A=SR B=Y C=- D=SN E=-"
                                                                    << "";
        QTest::newRow("deleted items leave the selection and the synced") << "scan; select B; delete A,B"
                                                                          << "A=- B=- C=- D=SN E=-"
                                                                          << "A,B";
        // Without a card, selection and synced facts go, but name matches and findings remain: B
        // keeps M and D keeps N. A, B and D each lost their S, and all three are reported.
        QTest::newRow("no card: nothing selected or synced, findings stay") << "scan; missing B; noCards"
                                                                            << "A=- B=M C=- D=N E=-"
                                                                            << "A,B,D";
        // B is not reported, because it was only synced and never selected.
        QTest::newRow("deselect all") << "scan; selectNone"
                                      << "A=- B=Y C=- D=N E=-"
                                      << "A,D";
        QTest::newRow("selecting a selected item changes nothing") << "scan; select A"
                                                                   << "A=S B=Y C=- D=SN E=-"
                                                                   << "";
    }

    void events() {
        QFETCH(QString, events);
        QFETCH(QString, state);
        QFETCH(QString, changed);
        // Before any event, B is synced and D is known from another account. A, C and E have no
        // record, so the lookup returns none for them.
        QHash<QString, ItemStatusBook::LedgerMatch> ledger{{idOf("B"), ItemStatusBook::LedgerMatch::synced},
                                                           {idOf("D"), ItemStatusBook::LedgerMatch::otherAccount}};
        // The map is captured by reference, so inserts made by record and other events are seen by
        // the next takeScan or takeLedgerChange.
        const ItemStatusBook::LedgerLookup lookup = [&ledger](const ScannedMediaItem& i) {
            return ledger.value(i.id(), ItemStatusBook::LedgerMatch::none);
        };
        ItemStatusBook book;
        QSet<QString> last;
        // Events are separated by a semicolon and a space. Each is a verb, optionally followed by
        // one space and a comma-separated list of names; for example, "delete A,B" yields the ids
        // of A and B.
        for (const QString& event : events.split(QStringLiteral("; "))) {
            const QString verb = event.section(' ', 0, 0);
            const QStringList names = event.section(' ', 1).split(',', Qt::SkipEmptyParts);
            QSet<QString> ids;
            QList<ScannedMediaItem> named;
            for (const QString& name : names) {
                ids.insert(idOf(name));
                named.append(item(name));
            }
            // Single-item verbs use only the first name. With no names the id is a null QString,
            // which is what "complete" on its own passes to takeCompletion.
            const QString id = names.isEmpty() ? QString() : idOf(names.first());
            if (verb == "scan") {
                last = book.takeScan(items, lookup);
            } else if (verb == "noCards") {
                last = book.takeNoCards();
            } else if (verb == "record") {
                ledger.insert(id, ItemStatusBook::LedgerMatch::synced);
                last = book.takeLedgerChange(items, lookup);
            } else if (verb == "other") {
                // This touches only the ledger map, so last keeps the previous event's changes.
                ledger.insert(id, ItemStatusBook::LedgerMatch::otherAccount);
            } else if (verb == "complete") {
                last = book.takeCompletion(id);
            } else if (verb == "defer") {
                last = book.takeDeferral(id);
            } else if (verb == "missing" || verb == "differs") {
                last =
                    book.takeFindings({{id, verb == "missing" ? DriveFinding::notInDrive : DriveFinding::copyDiffers}});
            } else if (verb == "delete") {
                last = book.takeDeletion(ids);
            } else if (verb == "select" || verb == "deselect") {
                last = book.setSelected(id, verb == "select");
            } else if (verb == "selectNone") {
                // Replacing the selection with an empty set is how selectNone deselects everything
                // at once.
                last = book.setSelection({});
            } else if (verb == "run") {
                // runStarted receives freshly built items rather than ids. No change set is kept
                // for it, so a row ending in run expects none.
                book.runStarted(named);
                last.clear();
            } else if (verb == "runEnd") {
                last = book.runEnded();
            } else {
                QFAIL(qPrintable("unknown event " + event));
            }
        }
        QCOMPARE(stateOf(book), state);
        QCOMPARE(namesOf(last), changed);
    }
};

QTEST_GUILESS_MAIN(TestItemStatusBook)
#include "TestItemStatusBook.moc"
