#pragma once

#include "ledger/LedgerEntry.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Reads and writes ledger.json. Touches nothing but the file, so it runs on any thread.
class LedgerFile {
public:
    struct Contents {
        QMap<QString, LedgerEntry> entries;
        bool unreadable = false; // the file existed but could not be read or decoded
        QString setAsidePath;    // where an unreadable file was moved
    };

    // A missing file is empty. An unreadable one is moved aside (see setAside()) so that no write replaces it.
    static Contents load(const QString& path);

    // The whole map as pretty-printed JSON: member names are the map's keys, entries keep their field order.
    static QByteArray serialize(const QMap<QString, LedgerEntry>& entries);

    // Atomic: readers see the old file or the new one, never a mix.
    static bool write(const QString& path, const QMap<QString, LedgerEntry>& entries);

    // Renames the file to "<path>.unreadable-yyyyMMdd-HHmmss" (UTC, a counter added when taken).
    // The new path, or empty when the rename failed.
    static QString setAside(const QString& path);
};
