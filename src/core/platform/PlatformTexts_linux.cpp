#include "platform/PlatformTexts.h"

namespace PlatformTexts {

QString credentialsSubheader(bool english) {
    return english ? QStringLiteral("All credentials are encrypted and stored in the system keyring (Secret Service)")
                   : QStringLiteral("所有凭证均通过系统密钥环 (Secret Service) 加密安全托管");
}

} // namespace PlatformTexts
