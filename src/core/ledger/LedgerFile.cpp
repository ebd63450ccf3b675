#include "ledger/LedgerFile.h"

#include "common/JsonText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// The entries of a readable file; none when anything in it is not a ledger.
std::optional<QMap<QString, LedgerEntry>> decode(const QString& path) {
    // Only a regular file is opened: a FIFO at this path would block the reader forever.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    QMap<QString, LedgerEntry> entries;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        auto entry = LedgerEntry::fromJson(it.value().toObject());
        if (!entry)
            return std::nullopt;
        // Stored under the member name, as written, even where it differs from the entry's fingerprint.
        entries.insert(it.key(), std::move(*entry));
    }
    return entries;
}

} // namespace

LedgerFile::Contents LedgerFile::load(const QString& path) {
    Contents contents;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return contents;
    if (auto entries = decode(path)) {
        contents.entries = std::move(*entries);
        return contents;
    }
    contents.unreadable = true;
    contents.setAsidePath = setAside(path);
    return contents;
}

QByteArray LedgerFile::serialize(const QMap<QString, LedgerEntry>& entries) {
    QByteArray out;
    out.reserve(qsizetype(entries.size()) * 480 + 8);
    out.append("{\n");
    bool first = true;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!first)
            out.append(",\n");
        first = false;
        out.append("    ");
        JsonText::appendString(out, it.key());
        out.append(": ");
        it.value().appendJson(out, 4);
    }
    out.append(first ? "}\n" : "\n}\n");
    return out;
}

bool LedgerFile::write(const QString& path, const QMap<QString, LedgerEntry>& entries) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner only, like every file of the application folder; set on the new file before any byte goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = serialize(entries);
    // Buffered bytes that find no space fail in flush(); commit() would still put the short file in place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString LedgerFile::setAside(const QString& path) {
    const QString base = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // QDir::rename also moves a directory that sits where the file should be.
    if (!QDir().rename(path, target))
        return {};
    return target;
}
