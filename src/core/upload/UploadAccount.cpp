/*
 * Adapts an AuthManager to UploadAccount: each function forwards to the manager or its settings
 * when called, so later setting changes are seen.
 */
#include "upload/UploadAccount.h"

#include "account/AuthManager.h"

UploadAccount UploadAccount::fromAuthManager(AuthManager& manager) {
    UploadAccount account;
    // The manager is captured by reference, so it must outlive this account and every copy of it.
    account.getValidAccessToken = [&manager]() { return manager.getValidAccessToken(); };
    account.refreshAccessToken = [&manager]() { return manager.refreshAccessToken(); };
    account.getTargetFolder = [&manager] { return manager.settings().getTargetFolder(); };
    account.getCreateDateSubfolder = [&manager] { return manager.settings().getCreateDateSubfolder(); };
    account.getUploadSpeedLimitMBps = [&manager] { return manager.settings().getUploadSpeedLimitMBps(); };
    account.getOutageWaitMinutes = [&manager] { return manager.settings().getOutageWaitMinutes(); };
    account.getAccountId = [&manager]() { return manager.accountIdentity(); };
    return account;
}
