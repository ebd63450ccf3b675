#include "platform/PlatformTexts.h"

namespace PlatformTexts {

QString credentialsSubheader(bool english) {
    return english ? QStringLiteral("All credentials are encrypted and stored in the system keyring (Secret Service)")
                   : QStringLiteral("所有凭证均通过系统密钥环 (Secret Service) 加密安全托管");
}

QString saveToKeychain(bool english) {
    return english ? QStringLiteral("Save Credentials to Keyring") : QStringLiteral("保存凭证至密钥环");
}

QString credentialsSavedSuccess(bool english) {
    return english ? QStringLiteral("✅ Credentials saved securely to the keyring!")
                   : QStringLiteral("✅ 凭证已安全保存至系统密钥环 (Secret Service)！");
}

QString secretsInKeyring(bool english) {
    return english ? QStringLiteral("Secrets are kept in the system keyring (Secret Service).")
                   : QStringLiteral("凭证保存在系统密钥环 (Secret Service) 中。");
}

} // namespace PlatformTexts
