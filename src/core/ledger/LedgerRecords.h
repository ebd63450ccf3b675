#pragma once

#include "ledger/LedgerEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QMap>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The records of a ledger, packed: a ledger of half a million records must load in a couple of seconds and a few
// hundred MiB. Texts live in UTF-8 in one buffer, a fingerprint key as its 32 bytes, and two hash tables of record
// numbers answer the lookups by key and by source file name and size.
//
// Copies share their data until one of them changes (the writer thread keeps a snapshot without a copy). A record
// is addressed by its number, valid until the next insert of another copy's data; records are never removed.
class LedgerRecords {
public:
    LedgerRecords();
    // From the plain form (tests, and files only the general JSON reader takes).
    LedgerRecords(const QMap<QString, LedgerEntry>& entries); // NOLINT(google-explicit-constructor)
    LedgerRecords(const LedgerRecords&);
    LedgerRecords(LedgerRecords&&) noexcept;
    LedgerRecords& operator=(const LedgerRecords&);
    LedgerRecords& operator=(LedgerRecords&&) noexcept;
    ~LedgerRecords();

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // Room for about this many records and bytes of text, so that a load does not copy them while growing; the
    // system hands out the memory only as it is filled.
    void reserve(qsizetype records, qsizetype textBytes);

    // The record number stored under `key`, or -1.
    int indexOf(const QString& key) const;
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    std::optional<LedgerEntry> find(const QString& key) const;
    // The record, or a default one when there is none.
    LedgerEntry value(const QString& key) const;
    // The keys in their written order.
    QStringList keys() const;
    QMap<QString, LedgerEntry> toMap() const;

    // Stores `entry` under `key`, replacing an earlier record there; false when the texts do not fit (4 GiB).
    bool insert(const QString& key, const LedgerEntry& entry);
    // Stores record `index` of `other` under its key, replacing an earlier record there.
    void insertFrom(const LedgerRecords& other, int index);
    // The number of the record in this object stored under the key of `other`'s record `index`, or -1.
    int indexOfKeyOf(const LedgerRecords& other, int index) const;

    QString keyAt(int index) const;
    LedgerEntry entryAt(int index) const;
    bool isMarkedAt(int index) const;
    QDateTime uploadedAt(int index) const;
    // The later of the upload and the mark, in milliseconds since the epoch.
    qint64 changedAt(int index) const;
    // The account id in UTF-8, or none when the record names no account.
    std::optional<QByteArrayView> accountAt(int index) const;
    // The source's modification time when the record knows a valid one.
    std::optional<QDateTime> modifiedAt(int index) const;
    void setCloudCopyMissingAt(int index, const QDateTime& at);
    // Record `index` here and record `otherIndex` of `other` hold the same entry (keys not compared).
    bool sameEntry(int index, const LedgerRecords& other, int otherIndex) const;

    // Calls `visit(index)` for every record whose source file name and size are these, until it returns true.
    template <class Visit> bool anyWithNameAndSize(const QString& name, qint64 fileSize, Visit visit) const {
        const QByteArray utf8 = name.toUtf8();
        return anyWithNameAndSizeImpl(
            utf8, fileSize, [](int index, void* context) { return (*static_cast<Visit*>(context))(index); }, &visit);
    }

    // The whole ledger as its file holds it, fed to `sink` in pieces of about `pieceBytes`; false as soon as
    // `sink` returns false.
    template <class Sink> bool serialize(Sink sink, qsizetype pieceBytes = 1 << 20) const {
        return serializeImpl(
            pieceBytes, [](QByteArrayView piece, void* context) { return (*static_cast<Sink*>(context))(piece); },
            &sink);
    }

    // A record from already decoded parts, for the file reader: texts in UTF-8, times in milliseconds since the
    // epoch (an invalid time as the lowest qint64).
    struct Parts {
        QByteArrayView key;
        QByteArrayView fingerprint;
        QByteArrayView sourceFileName;
        qint64 fileSize = 0;
        QByteArrayView cloudFileId;
        QByteArrayView cloudPath;
        qint64 uploadedAt = 0;
        std::optional<QByteArrayView> md5Checksum;
        std::optional<qint64> sourceModifiedAt;
        std::optional<QByteArrayView> accountId;
        std::optional<qint64> cloudCopyMissingAt;
    };
    enum class Appended { added, keyTaken, tooLarge };
    // Adds the record unless its key is taken already.
    Appended append(const Parts& parts);
    int indexOfUtf8Key(QByteArrayView key) const;

private:
    struct Data;
    using VisitFn = bool (*)(int, void*);
    using SinkFn = bool (*)(QByteArrayView, void*);
    bool anyWithNameAndSizeImpl(QByteArrayView name, qint64 fileSize, VisitFn visit, void* context) const;
    bool serializeImpl(qsizetype pieceBytes, SinkFn sink, void* context) const;

    QSharedDataPointer<Data> d;
};
