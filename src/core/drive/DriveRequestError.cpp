#include "drive/DriveRequestError.h"

QString DriveRequestError::localizedDescription() const {
    QString what;
    switch (m_kind) {
    case Kind::folderNotFound:
        what = QStringLiteral("查找 Google Drive 文件夹失败");
        break;
    case Kind::folderNotCreated:
        what = QStringLiteral("创建 Google Drive 文件夹失败");
        break;
    case Kind::sessionNotCreated:
        what = QStringLiteral("初始化 Google Drive 上传会话失败");
        break;
    case Kind::sessionQueryFailed:
        what = QStringLiteral("查询 Google Drive 上传会话失败");
        break;
    case Kind::fileQueryFailed:
        what = QStringLiteral("查询 Google Drive 文件失败");
        break;
    case Kind::fileNotTrashed:
        what = QStringLiteral("将 Google Drive 文件移到回收站失败");
        break;
    case Kind::folderNotReachable:
        what = QStringLiteral("无法访问目标 Google Drive 文件夹（Tidemark 只能使用它自己创建的文件夹）");
    case Kind::aboutQueryFailed:
        what = QStringLiteral("查询 Google Drive 账号信息失败");
        break;
    }
    return what + QStringLiteral(" (状态码 ") + QString::number(m_statusCode) + QStringLiteral("): ") + m_message;
}
