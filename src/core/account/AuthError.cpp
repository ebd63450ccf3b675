#include "account/AuthError.h"

QString AuthError::localizedDescription() const {
    switch (m_kind) {
    case Kind::tokenExchangeFailed:
        return QStringLiteral("通过授权码换取 Token 失败: ") + m_detail;
    case Kind::missingClientCredentials:
        return QStringLiteral("尚未配置 Google Cloud Client ID 或 Client Secret，请前往设置配置。");
    case Kind::invalidAuthorizationURL:
        return QStringLiteral("无法构建合法的 OAuth 授权请求链接。");
    case Kind::listenerFailed:
        return QStringLiteral("启动本地 127.0.0.1 授权回调监听失败，端口可能被占用。");
    case Kind::userCancelled:
        return QStringLiteral("用户已取消网页端授权。");
    case Kind::notAuthenticated:
        return QStringLiteral("尚未登录 Google 账号，请在控制台先点击授权登录。");
    case Kind::signInExpired:
        return QStringLiteral("Google 登录已过期或已被撤销，请重新登录。");
    case Kind::tokenServiceUnavailable:
        return QStringLiteral("Google 登录服务暂时不可用 (状态码 ") + m_detail + QStringLiteral(")，稍后重试。");
    }
    return {};
}
