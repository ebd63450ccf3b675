#include "ledger/LedgerEntry.h"

#include "common/JsonText.h"
#include "common/ReferenceDate.h"

#include <QJsonValue>
#include <cmath>

namespace {

std::optional<QString> stringValue(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A JSON integer; a fraction or a value outside 64 bits is the wrong type.
std::optional<qint64> integerValue(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::trunc(number) || std::abs(number) >= 9223372036854775808.0)
        return std::nullopt;
    return value.toInteger();
}

} // namespace

std::optional<LedgerEntry> LedgerEntry::fromJson(const QJsonObject& object) {
    LedgerEntry entry;
    const auto fingerprint = stringValue(object, QLatin1StringView("fingerprint"));
    const auto sourceFileName = stringValue(object, QLatin1StringView("sourceFileName"));
    const auto fileSize = integerValue(object, QLatin1StringView("fileSize"));
    const auto cloudFileId = stringValue(object, QLatin1StringView("cloudFileId"));
    const auto cloudPath = stringValue(object, QLatin1StringView("cloudPath"));
    const QJsonValue uploadedAt = object.value(QLatin1StringView("uploadedAt"));
    if (!fingerprint || !sourceFileName || !fileSize || !cloudFileId || !cloudPath || !uploadedAt.isDouble())
        return std::nullopt;

    const QJsonValue md5 = object.value(QLatin1StringView("md5Checksum"));
    if (md5.isString())
        entry.md5Checksum = md5.toString();
    else if (!md5.isUndefined() && !md5.isNull())
        return std::nullopt;

    entry.fingerprint = *fingerprint;
    entry.sourceFileName = *sourceFileName;
    entry.fileSize = *fileSize;
    entry.cloudFileId = *cloudFileId;
    entry.cloudPath = *cloudPath;
    entry.uploadedAt = ReferenceDate::fromSecondsSinceReference(uploadedAt.toDouble());
    return entry;
}

void LedgerEntry::appendJson(QByteArray& out, int indent) const {
    const QByteArray outer(indent, ' ');
    const QByteArray inner = outer + "    ";
    const auto key = [&](const char* name) {
        out.append(inner);
        out.append('"');
        out.append(name);
        out.append("\": ");
    };
    out.append("{\n");
    key("fingerprint");
    JsonText::appendString(out, fingerprint);
    out.append(",\n");
    key("sourceFileName");
    JsonText::appendString(out, sourceFileName);
    out.append(",\n");
    key("fileSize");
    out.append(QByteArray::number(fileSize));
    out.append(",\n");
    key("cloudFileId");
    JsonText::appendString(out, cloudFileId);
    out.append(",\n");
    key("cloudPath");
    JsonText::appendString(out, cloudPath);
    out.append(",\n");
    key("uploadedAt");
    JsonText::appendNumber(out, ReferenceDate::secondsSinceReference(uploadedAt));
    if (md5Checksum) {
        out.append(",\n");
        key("md5Checksum");
        JsonText::appendString(out, *md5Checksum);
    }
    out.append('\n');
    out.append(outer);
    out.append('}');
}
