#include "upload/UploadError.h"

#include "texts/AppFormatters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

UploadError UploadError::failedToCreateSession(const QString& message) {
    return UploadError(Kind::failedToCreateSession, 0, message);
}

UploadError UploadError::chunkUploadFailed(int statusCode, const QString& message) {
    return UploadError(Kind::chunkUploadFailed, statusCode, message);
}

UploadError UploadError::fileNotFound() {
    return UploadError(Kind::fileNotFound, 0, QString());
}

UploadError UploadError::cancelled() {
    return UploadError(Kind::cancelled, 0, QString());
}

UploadError UploadError::verificationFailed() {
    return UploadError(Kind::verificationFailed, 0, QString());
}

UploadError UploadError::storageQuotaExceeded() {
    return UploadError(Kind::storageQuotaExceeded, 0, QString());
}

UploadError UploadError::dailyUploadLimit() {
    return UploadError(Kind::dailyUploadLimit, 0, QString());
}

UploadError UploadError::notEnoughSpace(qint64 freeBytes, qint64 neededBytes) {
    UploadError error(Kind::notEnoughSpace, 0, QString());
    error.m_freeBytes = freeBytes;
    error.m_neededBytes = neededBytes;
    return error;
}

std::optional<UploadError> UploadError::forDriveRefusal(int statusCode, const QByteArray& body) {
    if (statusCode != 403 && statusCode != 429)
        return std::nullopt;
    const QJsonArray errors = QJsonDocument::fromJson(body)
                                  .object()
                                  .value(QStringLiteral("error"))
                                  .toObject()
                                  .value(QStringLiteral("errors"))
                                  .toArray();
    for (const QJsonValue& error : errors) {
        const QString reason = error.toObject().value(QStringLiteral("reason")).toString();
        if (reason == QLatin1String("storageQuotaExceeded"))
            return storageQuotaExceeded();
        // Drive's 750 GB a day: it answers as a user rate limit that lasts until the next day.
        if (reason == QLatin1String("userRateLimitExceeded") || reason == QLatin1String("uploadLimitExceeded"))
            return dailyUploadLimit();
    }
    return std::nullopt;
}

bool UploadError::endsRun() const {
    return m_kind == Kind::cancelled || m_kind == Kind::storageQuotaExceeded || m_kind == Kind::dailyUploadLimit ||
           m_kind == Kind::notEnoughSpace;
}

QString UploadError::localizedDescription() const {
    switch (m_kind) {
    case Kind::failedToCreateSession:
        return QStringLiteral("初始化 Google Drive 上传会话失败: ") + m_message;
    case Kind::chunkUploadFailed:
        return QStringLiteral("分片上传失败 (状态码 ") + QString::number(m_statusCode) + QStringLiteral("): ") +
               m_message;
    case Kind::fileNotFound:
        return QStringLiteral("本地源文件不存在或无法读取。");
    case Kind::cancelled:
        return QStringLiteral("上传已被用户主动取消。");
    case Kind::verificationFailed:
        return QStringLiteral("上传校验失败：云端文件与本地文件内容不一致。");
    case Kind::storageQuotaExceeded:
        return QStringLiteral("Google Drive 存储空间已满，上传已停止。");
    case Kind::dailyUploadLimit:
        return QStringLiteral("已达到 Google Drive 每日上传上限，下次同步时继续。");
    case Kind::notEnoughSpace:
        return QStringLiteral("Google Drive 剩余空间不足：剩余 ") + AppFormatters::formattedBytes(m_freeBytes) +
               QStringLiteral("，所选素材需要 ") + AppFormatters::formattedBytes(m_neededBytes) + QStringLiteral("。");
    }
    return QString();
}
