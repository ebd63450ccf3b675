#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class AuthManager;

// What a run needs from the account: tokens and the sync settings.
struct UploadAccount {
    // A token valid for at least another minute (refreshed when close to expiry).
    std::function<QCoro::Task<QString>()> getValidAccessToken;
    // A new token, asked for after Drive refused the current one.
    std::function<QCoro::Task<QString>()> refreshAccessToken;
    std::function<QString()> getTargetFolder; // trimmed, or "DJI_Media"
    std::function<bool()> getCreateDateSubfolder;
    std::function<double()> getUploadSpeedLimitMBps = {}; // 0 or empty: unlimited

    static UploadAccount fromAuthManager(AuthManager& manager);
};
