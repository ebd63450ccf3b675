/*
 * Holds ledger entries in packed form. Each Record keeps numbers and Text offsets into one shared
 * byte buffer, and a key of 64 lower-case hex digits is stored as a 32-byte digest instead of
 * text. Two open-addressing tables of record number plus one find records by key and by source
 * file name with size. append, which PieceReader uses, and insert fill both tables. entryAt and
 * keyAt rebuild QString values, and serializeImpl writes JSON in key order as pieces handed to a
 * sink.
 */
#include "ledger/LedgerRecords.h"

#include "common/JsonText.h"
#include "common/ReferenceDate.h"

#include <QHashFunctions>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// A Text size equal to this marks an absent text; store() keeps every real size below it.
constexpr quint32 kAbsent = std::numeric_limits<quint32>::max();
// Table slots hold record number plus one, so zero can mark a slot that was never used.
constexpr quint32 kEmptySlot = 0;
// Marks a slot whose record moved elsewhere in byName, so that probe chains still run past it;
// byKey never removes entries.
constexpr quint32 kRemovedSlot = std::numeric_limits<quint32>::max();

// A piece of the text buffer.
struct Text {
    // Offset and size into Data::text. Size kAbsent means absent, which differs from present and
    // empty.
    quint32 offset = 0;
    quint32 size = kAbsent;
    bool present() const { return size != kAbsent; }
};

using Digest = std::array<quint8, 32>;

// Times are kept as milliseconds since the epoch; an invalid time as this.
constexpr qint64 kInvalidTime = std::numeric_limits<qint64>::min();

// An invalid time becomes kInvalidTime, and timeOf turns it back into an invalid QDateTime.
qint64 msOf(const QDateTime& time) {
    return time.isValid() ? time.toMSecsSinceEpoch() : kInvalidTime;
}

// Times come back in UTC.
QDateTime timeOf(qint64 ms) {
    return ms == kInvalidTime ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Fixed-size and free of owned strings, so records are cheap to copy and move; all texts live in
// Data::text.
struct Record {
    Digest digest{};  // the key, when it is 64 lower-case hex digits
    Text keyText;     // the key otherwise
    // Stored only when it differs from the key; fingerprintUtf8() otherwise returns the key.
    Text fingerprint; // absent when it is the key
    Text sourceFileName;
    Text cloudFileId;
    Text cloudPath;
    Text md5Checksum;
    Text accountId;
    qint64 fileSize = 0;
    qint64 uploadedAt = kInvalidTime;
    qint64 sourceModifiedAt = kInvalidTime;
    qint64 cloudCopyMissingAt = kInvalidTime;
    // These flags separate an absent time from one that is present but invalid.
    bool hasSourceModifiedAt = false;
    bool hasCloudCopyMissingAt = false;
};

// Values of the lower-case hex digits; 0xFF for every other byte.
constexpr std::array<quint8, 256> kHexValues = [] {
    // Upper-case hex digits stay invalid, so a key with them is kept as text and written back
    // exactly as it came.
    std::array<quint8, 256> values{};
    values.fill(0xFF);
    for (int c = '0'; c <= '9'; ++c)
        values[size_t(c)] = quint8(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        values[size_t(c)] = quint8(c - 'a' + 10);
    return values;
}();

// The 32 bytes of a key of 64 lower-case hex digits.
template <class Char> std::optional<Digest> digestOf(const Char* text, qsizetype size) {
    // Only exactly 64 characters can be a digest key.
    if (size != 64)
        return std::nullopt;
    Digest digest;
    unsigned invalid = 0;
    for (int i = 0; i < 32; ++i) {
        const auto high = unsigned(text[2 * i]);
        const auto low = unsigned(text[2 * i + 1]);
        // A UTF-16 unit above 255 can never be a hex digit.
        const unsigned h = high < 256 ? kHexValues[high] : 0xFF;
        const unsigned l = low < 256 ? kHexValues[low] : 0xFF;
        // Valid digits have values up to 0x0F. The 0xFF of any other byte sets a high bit and
        // rejects the key after the loop, so the loop needs no branch.
        invalid |= (h | l) & 0xF0;
        digest[size_t(i)] = quint8(h << 4 | (l & 0x0F));
    }
    if (invalid)
        return std::nullopt;
    return digest;
}

std::optional<Digest> digestOf(const QString& key) {
    // size() counts UTF-16 units, so only a 64-unit key is tried.
    return digestOf(reinterpret_cast<const char16_t*>(key.utf16()), key.size());
}

std::optional<Digest> digestOf(QByteArrayView key) {
    return digestOf(reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

// The first sizeof(size_t) bytes of the digest serve as its hash.
size_t digestHash(const Digest& digest) {
    size_t value;
    std::memcpy(&value, digest.data(), sizeof value);
    return value;
}

size_t textKeyHash(QByteArrayView key) {
    // A seeded hash of the key's UTF-8 bytes, used for keys that are not digests.
    return qHash(key, 0x9e3779b9u);
}

size_t nameHash(QByteArrayView name, qint64 fileSize) {
    return qHashMulti(0, name, fileSize);
}

// toHex() writes lower-case digits, so a digest key turns back into exactly the text it came from.
QByteArray hexOf(const Digest& digest) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(digest.data()), 32).toHex();
}

} // namespace

// Holds all records, their texts and both lookup tables.
struct LedgerRecords::Data : QSharedData {
    std::vector<Record> records;
    std::vector<char> text;
    // Record numbers plus one by key and by source file name and size; open addressing, a power of two long.
    std::vector<quint32> byKey;
    std::vector<quint32> byName;
    // Removed slots still lengthen probes, so they count toward the half-full limit.
    size_t byNameFilled = 0; // slots in use or removed
    // A new account text is stored only when it differs from the last one stored, so long runs of
    // the same account share one copy.
    Text lastAccount;        // one account makes nearly every record: its text is stored once

    // An absent piece gives a null view. A view becomes invalid when a later store() reallocates
    // the buffer.
    QByteArrayView view(Text piece) const {
        return piece.present() ? QByteArrayView(text.data() + piece.offset, piece.size) : QByteArrayView();
    }

    // Refuses bytes that would push the buffer to kAbsent, so offsets and sizes fit quint32 and no
    // size equals kAbsent.
    std::optional<Text> store(QByteArrayView bytes) {
        if (qsizetype(text.size()) + bytes.size() >= qsizetype(kAbsent))
            return std::nullopt;
        Text piece{quint32(text.size()), quint32(bytes.size())};
        text.insert(text.end(), bytes.begin(), bytes.end());
        return piece;
    }

    std::optional<Text> storeAccount(QByteArrayView bytes) {
        // Compares only with the last account stored; accounts that alternate are stored each
        // time.
        if (lastAccount.present() && view(lastAccount) == bytes)
            return lastAccount;
        const auto piece = store(bytes);
        if (piece)
            lastAccount = *piece;
        return piece;
    }

    QByteArray keyUtf8(const Record& record) const {
        // A text key comes back as stored; a digest key comes back as 64 lower-case hex digits.
        return record.keyText.present() ? view(record.keyText).toByteArray() : hexOf(record.digest);
    }

    QByteArray fingerprintUtf8(const Record& record) const {
        return record.fingerprint.present() ? view(record.fingerprint).toByteArray() : keyUtf8(record);
    }

    size_t keyHash(const Record& record) const {
        // Must match the hash the lookups use for the same key, or a rebuilt table would lose
        // records.
        return record.keyText.present() ? textKeyHash(view(record.keyText)) : digestHash(record.digest);
    }

    // Key lookup, by digest or by text.
    int findKey(const std::optional<Digest>& digest, QByteArrayView textKey) const {
        // An empty table means no record was ever added.
        if (byKey.empty())
            return -1;
        const size_t mask = byKey.size() - 1;
        // The probe ends at the first empty slot, and the half-full rule guarantees that one
        // exists.
        for (size_t slot = (digest ? digestHash(*digest) : textKeyHash(textKey)) & mask;; slot = (slot + 1) & mask) {
            const quint32 value = byKey[slot];
            if (value == kEmptySlot)
                return -1;
            const Record& record = records[value - 1];
            // Digest and text keys never match each other. A 64-digit lower-case key always
            // becomes a digest, so it cannot also be stored as text.
            if (digest ? !record.keyText.present() && record.digest == *digest
                       : record.keyText.present() && view(record.keyText) == textKey)
                return int(value - 1);
        }
    }

    // Reuses no removed slot; it stops at the first empty one, which the half-full rule
    // guarantees.
    static void place(std::vector<quint32>& table, size_t hash, quint32 value) {
        const size_t mask = table.size() - 1;
        size_t slot = hash & mask;
        while (table[slot] != kEmptySlot)
            slot = (slot + 1) & mask;
        table[slot] = value;
    }

    // Keeps both tables at most half full, counting removed slots.
    void growTables(size_t records) {
        // For example, 100 records want bit_ceil(200) = 256 slots; the minimum is 16.
        const size_t wanted = std::max<size_t>(16, std::bit_ceil(records * 2));
        // byKey only grows, and a rebuild places every record again with its key hash.
        if (byKey.size() < wanted) {
            byKey.assign(wanted, kEmptySlot);
            for (size_t i = 0; i < this->records.size(); ++i)
                place(byKey, keyHash(this->records[i]), quint32(i + 1));
        }
        // byName is rebuilt when it is too small, or when used plus removed slots would pass half
        // full; the rebuild drops the removed marks.
        if (byName.size() < wanted || byNameFilled + 1 > byName.size() / 2) {
            // The size never shrinks, because max() keeps the current length.
            byName.assign(std::max(wanted, byName.size()), kEmptySlot);
            byNameFilled = 0;
            for (size_t i = 0; i < this->records.size(); ++i)
                addName(quint32(i));
        }
    }

    // The caller must have made room first: place() loops until it finds an empty slot.
    void addName(quint32 index) {
        const Record& record = records[index];
        place(byName, nameHash(view(record.sourceFileName), record.fileSize), index + 1);
        ++byNameFilled;
    }

    // Must run while the record still has the name and size it was hashed with, or the probe
    // misses its slot.
    void removeName(quint32 index) {
        const Record& record = records[index];
        const size_t mask = byName.size() - 1;
        for (size_t slot = nameHash(view(record.sourceFileName), record.fileSize) & mask;; slot = (slot + 1) & mask) {
            if (byName[slot] == kEmptySlot)
                return;
            if (byName[slot] == index + 1) {
                // Leaves a removed mark instead of an empty slot, so other records further along
                // the same chain stay reachable.
                byName[slot] = kRemovedSlot;
                return;
            }
        }
    }

    // Fills `record` from the parts (key aside); false when the texts do not fit.
    bool fill(Record& record, const LedgerRecords::Parts& parts, QByteArrayView keyText) {
        // Copies bytes into the shared buffer; fails only when the buffer would reach kAbsent.
        const auto text = [this](QByteArrayView bytes, Text& into) {
            const auto piece = store(bytes);
            if (piece)
                into = *piece;
            return bool(piece);
        };
        // Reset because insert() refills a copy of an existing record, where an old value would
        // otherwise remain.
        record.fingerprint = Text{};
        // A fingerprint equal to the key is not stored, and reads back through the key.
        if (parts.fingerprint != keyText && !text(parts.fingerprint, record.fingerprint))
            return false;
        if (!text(parts.sourceFileName, record.sourceFileName) || !text(parts.cloudFileId, record.cloudFileId) ||
            !text(parts.cloudPath, record.cloudPath))
            return false;
        // Optional texts are reset first for the same reason as the fingerprint.
        record.md5Checksum = Text{};
        if (parts.md5Checksum && !text(*parts.md5Checksum, record.md5Checksum))
            return false;
        record.accountId = Text{};
        if (parts.accountId) {
            // Accounts go through storeAccount, so consecutive records with the same account share
            // its text.
            const auto piece = storeAccount(*parts.accountId);
            if (!piece)
                return false;
            record.accountId = *piece;
        }
        record.fileSize = parts.fileSize;
        record.uploadedAt = parts.uploadedAt;
        record.hasSourceModifiedAt = bool(parts.sourceModifiedAt);
        // An absent time keeps kInvalidTime, and the has-flag records that it was absent.
        record.sourceModifiedAt = parts.sourceModifiedAt.value_or(kInvalidTime);
        record.hasCloudCopyMissingAt = bool(parts.cloudCopyMissingAt);
        record.cloudCopyMissingAt = parts.cloudCopyMissingAt.value_or(kInvalidTime);
        return true;
    }

    // The later of upload and missing mark. With upload at 1000 ms and the mark at 5000 ms the
    // result is 5000; with the mark at 500 ms it is 1000. An invalid mark is the minimum qint64,
    // so it never wins.
    static qint64 changedAt(const Record& record) {
        return record.hasCloudCopyMissingAt && record.cloudCopyMissingAt > record.uploadedAt ? record.cloudCopyMissingAt
                                                                                             : record.uploadedAt;
    }

    // As LedgerEntry::appendJson() writes it at an indent of 4.
    void appendJson(QByteArray& out, const Record& record) const {
        // Required fields always come first in a fixed order; each optional field is written only
        // when present.
        bool first = true;
        const auto key = [&](QByteArrayView name) {
            out.append(first ? "\n" : ",\n");
            first = false;
            out.append("        \"");
            out.append(name);
            out.append("\": ");
        };
        // Converts milliseconds back to seconds since the reference date, the unit the file uses.
        const auto date = [&](qint64 at) {
            JsonText::appendNumber(out, ReferenceDate::secondsSinceReference(timeOf(at)));
        };
        // The key and its indent come from the caller; this writes only the object.
        out.append('{');
        key("fingerprint");
        JsonText::appendUtf8String(out, fingerprintUtf8(record));
        key("sourceFileName");
        JsonText::appendUtf8String(out, view(record.sourceFileName));
        key("fileSize");
        out.append(QByteArray::number(record.fileSize));
        key("cloudFileId");
        JsonText::appendUtf8String(out, view(record.cloudFileId));
        key("cloudPath");
        JsonText::appendUtf8String(out, view(record.cloudPath));
        key("uploadedAt");
        date(record.uploadedAt);
        if (record.md5Checksum.present()) {
            key("md5Checksum");
            JsonText::appendUtf8String(out, view(record.md5Checksum));
        }
        if (record.hasSourceModifiedAt) {
            key("sourceModifiedAt");
            date(record.sourceModifiedAt);
        }
        if (record.accountId.present()) {
            key("accountId");
            JsonText::appendUtf8String(out, view(record.accountId));
        }
        if (record.hasCloudCopyMissingAt) {
            key("cloudCopyMissingAt");
            date(record.cloudCopyMissingAt);
        }
        // The closing brace sits at the member's indent of four spaces.
        out.append("\n    }");
    }
};

LedgerRecords::LedgerRecords() : d(new Data) {}

// QMap iterates in key order and holds no duplicate keys, so each entry is inserted once.
LedgerRecords::LedgerRecords(const QMap<QString, LedgerEntry>& entries) : d(new Data) {
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        insert(it.key(), it.value());
}

LedgerRecords::LedgerRecords(const LedgerRecords&) = default;
LedgerRecords::LedgerRecords(LedgerRecords&&) noexcept = default;
LedgerRecords& LedgerRecords::operator=(const LedgerRecords&) = default;
LedgerRecords& LedgerRecords::operator=(LedgerRecords&&) noexcept = default;
LedgerRecords::~LedgerRecords() = default;

// Counts the stored records.
qsizetype LedgerRecords::size() const {
    return qsizetype(d->records.size());
}

// Negative requests reserve nothing; text is capped at kAbsent, the most store() can ever hold.
void LedgerRecords::reserve(qsizetype records, qsizetype textBytes) {
    d->records.reserve(size_t(std::max<qsizetype>(records, 0)));
    d->text.reserve(size_t(std::clamp<qsizetype>(textBytes, 0, qsizetype(kAbsent))));
}

// A digest-shaped key is looked up as a digest; any other key by its UTF-8 bytes.
int LedgerRecords::indexOf(const QString& key) const {
    const auto digest = digestOf(key);
    return digest ? d->findKey(digest, {}) : d->findKey(std::nullopt, key.toUtf8());
}

int LedgerRecords::indexOfUtf8Key(QByteArrayView key) const {
    // findKey uses the text only when no digest was derived from it.
    return d->findKey(digestOf(key), key);
}

// Looks up another container's key directly from its stored form, with no conversion through
// QString.
int LedgerRecords::indexOfKeyOf(const LedgerRecords& other, int index) const {
    const Record& record = other.d->records[size_t(index)];
    return record.keyText.present() ? d->findKey(std::nullopt, other.d->view(record.keyText))
                                    : d->findKey(record.digest, {});
}

std::optional<LedgerEntry> LedgerRecords::find(const QString& key) const {
    const int index = indexOf(key);
    if (index < 0)
        return std::nullopt;
    return entryAt(index);
}

// A missing key yields a default-constructed entry.
LedgerEntry LedgerRecords::value(const QString& key) const {
    return find(key).value_or(LedgerEntry{});
}

QString LedgerRecords::keyAt(int index) const {
    return QString::fromUtf8(d->keyUtf8(d->records[size_t(index)]));
}

// Builds a fresh LedgerEntry, decoding every text from UTF-8 into QString.
LedgerEntry LedgerRecords::entryAt(int index) const {
    const Record& record = d->records[size_t(index)];
    const auto text = [this](Text piece) { return QString::fromUtf8(d->view(piece)); };
    const auto optionalText = [&](Text piece) {
        return piece.present() ? std::optional<QString>(text(piece)) : std::nullopt;
    };
    return LedgerEntry{QString::fromUtf8(d->fingerprintUtf8(record)),
                       text(record.sourceFileName),
                       record.fileSize,
                       text(record.cloudFileId),
                       text(record.cloudPath),
                       timeOf(record.uploadedAt),
                       optionalText(record.md5Checksum),
                       record.hasSourceModifiedAt ? std::optional(timeOf(record.sourceModifiedAt)) : std::nullopt,
                       optionalText(record.accountId),
                       record.hasCloudCopyMissingAt ? std::optional(timeOf(record.cloudCopyMissingAt)) : std::nullopt};
}

// True once a missing mark exists, even an invalid one.
bool LedgerRecords::isMarkedAt(int index) const {
    return d->records[size_t(index)].hasCloudCopyMissingAt;
}

QDateTime LedgerRecords::uploadedAt(int index) const {
    return timeOf(d->records[size_t(index)].uploadedAt);
}

// Milliseconds, as Data::changedAt computes them.
qint64 LedgerRecords::changedAt(int index) const {
    return Data::changedAt(d->records[size_t(index)]);
}

// The view points into the shared buffer and is valid only until the next text is stored.
std::optional<QByteArrayView> LedgerRecords::accountAt(int index) const {
    const Record& record = d->records[size_t(index)];
    if (!record.accountId.present())
        return std::nullopt;
    return d->view(record.accountId);
}

// A time that is present but invalid reads as absent here.
std::optional<QDateTime> LedgerRecords::modifiedAt(int index) const {
    const Record& record = d->records[size_t(index)];
    if (!record.hasSourceModifiedAt || record.sourceModifiedAt == kInvalidTime)
        return std::nullopt;
    return timeOf(record.sourceModifiedAt);
}

// Key, name and size are unchanged, so neither lookup table needs updating.
void LedgerRecords::setCloudCopyMissingAt(int index, const QDateTime& at) {
    Record& record = d->records[size_t(index)];
    record.hasCloudCopyMissingAt = true;
    record.cloudCopyMissingAt = msOf(at);
}

// Times are compared only where both records have them, and presence of each optional text must
// match too.
bool LedgerRecords::sameEntry(int index, const LedgerRecords& other, int otherIndex) const {
    const Record& a = d->records[size_t(index)];
    const Record& b = other.d->records[size_t(otherIndex)];
    const auto sameText = [&](Text x, Text y) { return x.present() == y.present() && d->view(x) == other.d->view(y); };
    return a.fileSize == b.fileSize && a.uploadedAt == b.uploadedAt && a.hasSourceModifiedAt == b.hasSourceModifiedAt &&
           (!a.hasSourceModifiedAt || a.sourceModifiedAt == b.sourceModifiedAt) &&
           a.hasCloudCopyMissingAt == b.hasCloudCopyMissingAt &&
           (!a.hasCloudCopyMissingAt || a.cloudCopyMissingAt == b.cloudCopyMissingAt) &&
           sameText(a.sourceFileName, b.sourceFileName) && sameText(a.cloudFileId, b.cloudFileId) &&
           sameText(a.cloudPath, b.cloudPath) && sameText(a.md5Checksum, b.md5Checksum) &&
           sameText(a.accountId, b.accountId) && d->fingerprintUtf8(a) == other.d->fingerprintUtf8(b);
}

LedgerRecords::Appended LedgerRecords::append(const Parts& parts) {
    Data& data = *d;
    // Grows the tables before probing, so the free slot found below is not moved by a rebuild.
    data.growTables(data.records.size() + 1);
    // One probe finds the key taken or the slot for it.
    const std::optional<Digest> digest = digestOf(parts.key);
    const size_t mask = data.byKey.size() - 1;
    size_t slot = (digest ? digestHash(*digest) : textKeyHash(parts.key)) & mask;
    // One probe finds the key taken or the slot for it. byKey holds no removed slots, so the first
    // empty slot ends the search and is where the new key goes.
    for (; data.byKey[slot] != kEmptySlot; slot = (slot + 1) & mask) {
        const Record& other = data.records[data.byKey[slot] - 1];
        if (digest ? !other.keyText.present() && other.digest == *digest
                   : other.keyText.present() && data.view(other.keyText) == parts.key)
            return Appended::keyTaken;
    }
    Record record;
    if (digest) {
        record.digest = *digest;
    } else {
        // A key that is not a digest keeps its bytes in the buffer.
        const auto piece = data.store(parts.key);
        if (!piece)
            return Appended::tooLarge;
        record.keyText = *piece;
    }
    // Texts that do not fit return tooLarge, and the tables stay unchanged.
    if (!data.fill(record, parts, parts.key))
        return Appended::tooLarge;
    data.records.push_back(std::move(record));
    const auto index = quint32(data.records.size() - 1);
    // Both tables receive record number plus one.
    data.byKey[slot] = index + 1;
    data.addName(index);
    return Appended::added;
}

// The UTF-8 arrays must outlive `parts`, whose views point into them.
bool LedgerRecords::insert(const QString& key, const LedgerEntry& entry) {
    const QByteArray keyUtf8 = key.toUtf8();
    const QByteArray fingerprint = entry.fingerprint.toUtf8();
    const QByteArray name = entry.sourceFileName.toUtf8();
    const QByteArray fileId = entry.cloudFileId.toUtf8();
    const QByteArray path = entry.cloudPath.toUtf8();
    const QByteArray md5 = entry.md5Checksum ? entry.md5Checksum->toUtf8() : QByteArray();
    const QByteArray account = entry.accountId ? entry.accountId->toUtf8() : QByteArray();
    const auto optionalMs = [](const std::optional<QDateTime>& time) {
        return time ? std::optional<qint64>(msOf(*time)) : std::nullopt;
    };
    Parts parts{keyUtf8,
                fingerprint,
                name,
                entry.fileSize,
                fileId,
                path,
                msOf(entry.uploadedAt),
                entry.md5Checksum ? std::optional<QByteArrayView>(md5) : std::nullopt,
                optionalMs(entry.sourceModifiedAt),
                entry.accountId ? std::optional<QByteArrayView>(account) : std::nullopt,
                optionalMs(entry.cloudCopyMissingAt)};
    // A new key goes through append(); false when its texts do not fit.
    const int index = indexOfUtf8Key(keyUtf8);
    if (index < 0)
        return append(parts) == Appended::added;
    Data& data = *d;
    // Removed while the old name and size still give its hash.
    data.removeName(quint32(index));
    // The replaced texts stay unused in the buffer until the next load: replacing is rare next to appending.
    Record record = data.records[size_t(index)];
    // Works on a copy, so a failed fill leaves the stored record as it was.
    const bool filled = data.fill(record, parts, keyUtf8);
    if (filled)
        data.records[size_t(index)] = std::move(record);
    // The removed mark counts toward byName's half-full limit, so the table may need room before
    // the name goes back in.
    data.growTables(data.records.size());
    data.addName(quint32(index));
    return filled;
}

// Goes through QString and LedgerEntry, so the texts are converted twice.
void LedgerRecords::insertFrom(const LedgerRecords& other, int index) {
    insert(other.keyAt(index), other.entryAt(index));
}

// Sorted by QString comparison, whatever the storage order of the records.
QStringList LedgerRecords::keys() const {
    QStringList keys;
    std::vector<int> order(d->records.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [this](int a, int b) { return keyAt(a) < keyAt(b); });
    keys.reserve(qsizetype(order.size()));
    for (int index : order)
        keys.append(keyAt(index));
    return keys;
}

QMap<QString, LedgerEntry> LedgerRecords::toMap() const {
    QMap<QString, LedgerEntry> map;
    for (int i = 0; i < int(d->records.size()); ++i)
        map.insert(keyAt(i), entryAt(i));
    return map;
}

// Names can collide in the hash, so each candidate is checked for the same name and size. visit
// returns true to stop the search, and removed slots are passed over.
bool LedgerRecords::anyWithNameAndSizeImpl(QByteArrayView name, qint64 fileSize, VisitFn visit, void* context) const {
    const Data& data = *d;
    if (data.byName.empty())
        return false;
    const size_t mask = data.byName.size() - 1;
    for (size_t slot = nameHash(name, fileSize) & mask;; slot = (slot + 1) & mask) {
        const quint32 value = data.byName[slot];
        if (value == kEmptySlot)
            return false;
        if (value == kRemovedSlot)
            continue;
        const Record& record = data.records[value - 1];
        if (record.fileSize == fileSize && data.view(record.sourceFileName) == name && visit(int(value - 1), context))
            return true;
    }
}

bool LedgerRecords::serializeImpl(qsizetype pieceBytes, SinkFn sink, void* context) const {
    const Data& data = *d;
    // The order of QString keys; for two keys of hex digits that is the order of their bytes.
    std::vector<int> order(data.records.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Two digest keys compare by their bytes, which orders them like their hex texts since each
    // byte becomes two digits. Any pair with a text key compares as QStrings.
    const auto less = [&](int a, int b) {
        const Record& x = data.records[size_t(a)];
        const Record& y = data.records[size_t(b)];
        if (!x.keyText.present() && !y.keyText.present())
            return std::memcmp(x.digest.data(), y.digest.data(), x.digest.size()) < 0;
        return keyAt(a) < keyAt(b);
    };
    // Records appended in key order, as from a QMap, skip the sort.
    if (!std::is_sorted(order.begin(), order.end(), less))
        std::sort(order.begin(), order.end(), less);

    QByteArray out;
    // Estimates about 480 bytes per record, capped at one piece, plus 4096 bytes of slack.
    out.reserve(std::min<qsizetype>(pieceBytes, qsizetype(order.size()) * 480) + 4096);
    out.append("{\n");
    bool first = true;
    for (int index : order) {
        if (!first)
            out.append(",\n");
        first = false;
        const Record& record = data.records[size_t(index)];
        out.append("    ");
        JsonText::appendUtf8String(out, data.keyUtf8(record));
        out.append(": ");
        data.appendJson(out, record);
        // Hands over a piece once it reaches pieceBytes. Pieces end between members, so one may be
        // larger than pieceBytes.
        if (out.size() >= pieceBytes) {
            if (!sink(out, context))
                return false;
            out.resize(0);
        }
    }
    // An empty ledger comes out as "{", a newline, "}" and a newline.
    out.append(first ? "}\n" : "\n}\n");
    // The last piece's sink result decides the outcome.
    return sink(out, context);
}
