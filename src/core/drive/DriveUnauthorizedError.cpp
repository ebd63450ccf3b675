#include "drive/DriveUnauthorizedError.h"

#include <QString>

QString DriveUnauthorizedError::localizedDescription() const {
    return QStringLiteral("Google Drive 拒绝了访问令牌 (状态码 401)，请重新登录。");
}
