#pragma once

#include "ledger/LedgerEntry.h"
#include "ledger/LedgerRecords.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Reads and writes ledger.json. Touches nothing but the file, so it runs on any thread.
class LedgerFile {
public:
    struct Contents {
        LedgerRecords entries;
        bool unreadable = false; // the file existed but could not be read or decoded
        QString setAsidePath;    // where an unreadable file was moved
    };

    // A missing file is empty. An unreadable one is moved aside (see setAside()) so that no write replaces it.
    // The file is read in pieces straight into the packed records; a file in a form that reader does not take
    // exactly (escapes it leaves alone, repeated keys, a byte-order mark...) goes through the general JSON reader.
    static Contents load(const QString& path);

    // The whole ledger as pretty-printed JSON: member names are the keys in order, entries keep their field order.
    static QByteArray serialize(const LedgerRecords& entries);

    // Atomic: readers see the old file or the new one, never a mix. Written in pieces, never whole in memory.
    static bool write(const QString& path, const LedgerRecords& entries);

    // Renames the file to "<path>.unreadable-yyyyMMdd-HHmmss" (UTC, a counter added when taken).
    // The new path, or empty when the rename failed.
    static QString setAside(const QString& path);
};
