/*
 * Checks every interface text, in English and in Simplified Chinese, against a tab-separated table
 * of expected strings. `texts()` builds the list of texts to check. Each entry pairs a row id with
 * a function that produces one text from a `LocalizationManager`. `lossless_data()` reads the
 * table and adds two test rows per line, one for each language. It also checks that the table has
 * exactly as many lines as there are entries. `lossless()` finds the entry for a row id and
 * compares its text with the table cell. It takes the text from a manager that is created once per
 * language and then reused.
 */
#include "panel/PanelTexts.h"
#include "texts/LocalizationManager.h"

#include <QFile>
#include <QMetaProperty>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>

// Every interface text in English and Chinese against a table taken from the texts as they shipped, so that a change
// of how texts are stored cannot change a byte of what the user reads.
class TestTextTable : public QObject {
    Q_OBJECT

    using Text = std::function<QString(const LocalizationManager&)>;

    // Holds the per-language settings files that `newManager` writes; the directory and its files
    // go when the test object is destroyed.
    QTemporaryDir m_dir;
    // Built once, when the object is constructed; `lossless_data` compares the table's line count
    // with its size.
    QList<std::pair<QString, Text>> m_texts = texts();
    // One manager per language id, created on first use; the `unique_ptr` keeps each manager at a
    // fixed address, so references handed out by `manager()` stay valid while the map grows.
    std::map<QString, std::unique_ptr<LocalizationManager>> m_managers;

    // Turns a table cell's escapes back into characters: a backslash followed by `n` gives a
    // newline, followed by `t` gives a tab, and followed by any other character gives that
    // character. For example, the cell `a\nb` becomes "a", a newline and "b", and `\\` becomes one
    // backslash.
    static QString decoded(const QString& cell) {
        QString out;
        for (qsizetype i = 0; i < cell.size(); ++i) {
            // A backslash that is the cell's last character has nothing after it, so it is kept as
            // it is.
            if (cell[i] != QLatin1Char('\\') || i + 1 == cell.size()) {
                out += cell[i];
                continue;
            }
            // Steps past the backslash, so the escaped character is consumed here and not read
            // again by the loop.
            const QChar next = cell[++i];
            out += next == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                   : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                                              : next;
        }
        return out;
    }

    // Builds a run outcome that has the given stop reason and fixed counts, then asks
    // `PanelTexts::runEnd` for the panel's texts about it. The counts so far are 2 uploaded, 1
    // skipped and 1,500,000 bytes, which gives the table stable numbers to match.
    static PanelTexts::RunEnd runEnd(const LocalizationManager& loc, UploadRunOutcome::Stop stop) {
        UploadRunOutcome outcome;
        outcome.stop = stop;
        outcome.done.uploadedCount = 2;
        outcome.done.skippedCount = 1;
        outcome.done.totalBytesUploaded = 1'500'000;
        switch (stop) {
        // A completed run also carries a final result (3 uploaded, 2 skipped, 2,000,000,000
        // bytes), which is separate from the counts so far.
        case UploadRunOutcome::Stop::none:
            outcome.result = UploadResult{};
            outcome.result->uploadedCount = 3;
            outcome.result->skippedCount = 2;
            outcome.result->totalBytesUploaded = 2'000'000'000;
            break;
        case UploadRunOutcome::Stop::cancelled:
            outcome.cancelled = true;
            break;
        case UploadRunOutcome::Stop::failed:
            outcome.error = QStringLiteral("<error>");
            break;
        // `needsSignIn` and `storageFull` come here: only `stop` tells them apart.
        default:
            break;
        }
        return PanelTexts::runEnd(loc, outcome, false);
    }

    // Each text with arguments that show where they go; counts of one and more, for the plural forms.
    static QList<std::pair<QString, Text>> texts() {
        // Entry ids match the table's first column, so each id must be unique.
        QList<std::pair<QString, Text>> list;
        const QString bytes = QStringLiteral("1.5 GB");
        const QString file = QStringLiteral("DJI_0001.MP4");
        // Adds two entries for a text that takes a count, with ids such as "mediaCount(1)" and
        // "mediaCount(3)". One and three cover both the singular and the plural form.
        auto counted = [&list](const char* id, std::function<QString(const LocalizationManager&, int)> text) {
            for (int n : {1, 3})
                list.append({QStringLiteral("%1(%2)").arg(QLatin1String(id)).arg(n),
                             [text, n](const LocalizationManager& loc) { return text(loc, n); }});
        };
        // Adds one entry with the given id, for a text whose arguments do not include a count.
        auto add = [&list](const char* id, Text text) { list.append({QLatin1String(id), std::move(text)}); };

        const QMetaObject& meta = LocalizationManager::staticMetaObject;
        // Starting at `propertyOffset()` skips the properties inherited from `QObject`, so only
        // `LocalizationManager`'s own properties are listed.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            // Only read-only `QString` properties count as texts. Writable properties and those of
            // other types are left out.
            if (property.metaType() != QMetaType::fromType<QString>() || property.isWritable())
                continue;
            list.append({QLatin1String(property.name()),
                         [property](const LocalizationManager& loc) { return property.read(&loc).toString(); }});
        }
        add("secretsInKeyring", [](const auto& loc) { return loc.secretsInKeyring(); });
        add("keptNotInDrive", [](const auto& loc) { return loc.keptNotInDrive(); });
        add("keptDriveCopyDiffers", [](const auto& loc) { return loc.keptDriveCopyDiffers(); });
        add("keptDriveUnreachable", [](const auto& loc) { return loc.keptDriveUnreachable(); });
        add("keptSignInNeeded", [](const auto& loc) { return loc.keptSignInNeeded(); });
        add("keptChangedOnCard", [](const auto& loc) { return loc.keptChangedOnCard(); });
        add("keptUnreadable", [](const auto& loc) { return loc.keptUnreadable(); });
        add("keptCardRemoved", [](const auto& loc) { return loc.keptCardRemoved(); });

        counted("storageReadyCount", [](const auto& loc, int n) { return loc.storageReadyCount(n); });
        counted("mediaCount", [](const auto& loc, int n) { return loc.mediaCount(n); });
        // The second argument is fixed at 10 for both counts, so only the first count changes
        // between the two rows.
        counted("selectedItemsCount", [bytes](const auto& loc, int n) { return loc.selectedItemsCount(n, 10, bytes); });
        counted("deletableCountLabel", [bytes](const auto& loc, int n) { return loc.deletableCountLabel(n, bytes); });
        counted("deleteSelectedBtn", [](const auto& loc, int n) { return loc.deleteSelectedBtn(n); });
        counted("deleteUploadedBtn", [](const auto& loc, int n) { return loc.deleteUploadedBtn(n); });
        counted("badgeQueued", [](const auto& loc, int n) { return loc.badgeQueued(n); });
        counted("junkFilterDesc", [](const auto& loc, int n) { return loc.junkFilterDesc(n); });
        counted("startSyncTitle", [bytes](const auto& loc, int n) { return loc.startSyncTitle(n, bytes); });
        add("singleDeleteConfirmMsg",
            [file](const auto& loc) { return loc.singleDeleteConfirmMsg(file, QStringLiteral("105 MB")); });
        counted("batchDeleteConfirmMsg",
                [](const auto& loc, int n) { return loc.batchDeleteConfirmMsg(n, QStringLiteral("105 MB")); });
        counted("batchDeleteAction", [](const auto& loc, int n) { return loc.batchDeleteAction(n); });
        add("freedSpaceToast", [](const auto& loc) { return loc.freedSpaceToast(QStringLiteral("105 MB")); });
        counted("syncCompletedToast", [bytes](const auto& loc, int n) { return loc.syncCompletedToast(n, n, bytes); });
        // The failure list grows with the count, holding one name for n = 1 and two for n = 3, so
        // the text lists as many files as it counts.
        counted("syncItemsFailed", [](const auto& loc, int n) {
            QStringList failures{QStringLiteral("DJI_0002.MP4 (read error)")};
            if (n > 1)
                failures.append(QStringLiteral("DJI_0003.MP4 (gone)"));
            return loc.syncItemsFailed(n, failures);
        });
        add("currentAccountLabel",
            [](const auto& loc) { return loc.currentAccountLabel(QStringLiteral("pilot@example.com")); });
        add("secretsInFile",
            [](const auto& loc) { return loc.secretsInFile(QStringLiteral("/home/pilot/.config/x")); });
        counted("deleteSkippedInUploadQueue", [](const auto& loc, int n) { return loc.deleteSkippedInUploadQueue(n); });
        counted("waitingForDrive", [](const auto& loc, int n) { return loc.waitingForDrive(n); });
        add("driveSpaceShortfall",
            [](const auto& loc) { return loc.driveSpaceShortfall(QStringLiteral("1 GB"), QStringLiteral("2 GB")); });
        counted("runStoppedDone", [bytes](const auto& loc, int n) { return loc.runStoppedDone(n, n, bytes); });
        add("deleteCheckProgress", [](const auto& loc) { return loc.deleteCheckProgress(42); });
        counted("deletionReportSummary", [](const auto& loc, int n) { return loc.deletionReportSummary(n, n); });
        add("deletionKeptLine",
            [file](const auto& loc) { return loc.deletionKeptLine(file, QStringLiteral("<why>")); });
        counted("deletionReportMore", [](const auto& loc, int n) { return loc.deletionReportMore(n); });
        add("verifyProgress", [](const auto& loc) { return loc.verifyProgress(42); });
        counted("verifySafeToFormat", [](const auto& loc, int n) { return loc.verifySafeToFormat(n); });
        counted("verifyNotInDrive", [](const auto& loc, int n) { return loc.verifyNotInDrive(n); });
        counted("verifyNotCovered", [bytes](const auto& loc, int n) { return loc.verifyNotCovered(n, bytes); });
        add("verifyFailed", [](const auto& loc) { return loc.verifyFailed(QStringLiteral("<why>")); });
        const QString volume = QStringLiteral("SD_CARD");
        // Each of the four failure kinds gets its own row, with the same volume name and detail.
        add("ejectFailureText(busy)", [volume](const auto& loc) {
            return loc.ejectFailureText(VolumeEjector::Failure::busy, volume, QStringLiteral("<detail>"));
        });
        add("ejectFailureText(refused)", [volume](const auto& loc) {
            return loc.ejectFailureText(VolumeEjector::Failure::refused, volume, QStringLiteral("<detail>"));
        });
        add("ejectFailureText(notFound)", [volume](const auto& loc) {
            return loc.ejectFailureText(VolumeEjector::Failure::notFound, volume, QStringLiteral("<detail>"));
        });
        add("ejectFailureText(unavailable)", [volume](const auto& loc) {
            return loc.ejectFailureText(VolumeEjector::Failure::unavailable, volume, QStringLiteral("<detail>"));
        });

        // The panel's words for how a run ended.
        using Stop = UploadRunOutcome::Stop;
        // Each way a run can end gives four rows: error, success, notice title and notice body.
        for (auto [name, stop] : {std::pair{"completed", Stop::none}, std::pair{"cancelled", Stop::cancelled},
                                  std::pair{"failed", Stop::failed}, std::pair{"needsSignIn", Stop::needsSignIn},
                                  std::pair{"storageFull", Stop::storageFull}}) {
            const QString id = QStringLiteral("runEnd(%1)").arg(QLatin1String(name));
            // An absent error or success text reads as an empty string, so a table cell for an
            // absent text must be empty.
            list.append({id + QStringLiteral(".error"), [stop](const LocalizationManager& loc) {
                             return runEnd(loc, stop).error.value_or(QString());
                         }});
            list.append({id + QStringLiteral(".success"), [stop](const LocalizationManager& loc) {
                             return runEnd(loc, stop).success.value_or(QString());
                         }});
            list.append({id + QStringLiteral(".noticeTitle"),
                         [stop](const LocalizationManager& loc) { return runEnd(loc, stop).noticeTitle; }});
            list.append({id + QStringLiteral(".noticeBody"),
                         [stop](const LocalizationManager& loc) { return runEnd(loc, stop).noticeBody; }});
        }
        return list;
    }

    // Returns the cached manager for a language and creates it on the first request. Later rows
    // for the same language reuse it.
    const LocalizationManager& manager(const QString& languageId) {
        std::unique_ptr<LocalizationManager>& loc = m_managers[languageId];
        if (!loc)
            loc = newManager(languageId);
        return *loc;
    }

    std::unique_ptr<LocalizationManager> newManager(const QString& languageId) {
        // Each language gets its own settings file, so the managers do not share a stored language
        // choice.
        const QString path = m_dir.filePath(languageId + QStringLiteral(".ini"));
        // Stores the language id under the manager's defaults key before the manager is built, so
        // the new manager starts in that language. The temporary `QSettings` writes the value when
        // it is destroyed at the end of this statement.
        QSettings(path, QSettings::IniFormat).setValue(QLatin1String(LocalizationManager::userDefaultsKey), languageId);
        // The second argument is a callable that returns an empty `QStringList`.
        return std::make_unique<LocalizationManager>(path, [] { return QStringList(); });
    }

private Q_SLOTS:
    // Each table line has three tab-separated cells: the id, the English text and the Chinese
    // text. Lines that are empty or start with '#' are skipped.
    void lossless_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("languageId");
        QTest::addColumn<QString>("expected");
        QFile table(QStringLiteral(TIDEMARK_SOURCE_DIR "/tests/data/interface-texts.tsv"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        int rows = 0;
        for (const QByteArray& line : table.readAll().split('\n')) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QStringList cells = QString::fromUtf8(line).split(QLatin1Char('\t'));
            // A line with a missing or extra tab fails here and does not shift the columns.
            QCOMPARE(cells.size(), 3);
            QTest::addRow("%s en", qPrintable(cells[0])) << cells[0] << QStringLiteral("en") << decoded(cells[1]);
            // The Chinese column is checked under the language id "zh-Hans".
            QTest::addRow("%s zh", qPrintable(cells[0])) << cells[0] << QStringLiteral("zh-Hans") << decoded(cells[2]);
            ++rows;
        }
        // Every text the table was taken from is still asked for.
        QCOMPARE(rows, m_texts.size());
    }
    void lossless() {
        QFETCH(QString, id);
        QFETCH(QString, languageId);
        QFETCH(QString, expected);
        const auto all = texts();
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&id](const std::pair<QString, Text>& text) { return text.first == id; });
        QVERIFY2(it != m_texts.end(), qPrintable(id));
        // Every row for a language uses the same cached manager.
        QCOMPARE(it->second(manager(languageId)), expected);
    }
};

QTEST_GUILESS_MAIN(TestTextTable)
#include "TestTextTable.moc"
