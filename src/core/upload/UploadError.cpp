#include "upload/UploadError.h"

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
    }
    return QString();
}
