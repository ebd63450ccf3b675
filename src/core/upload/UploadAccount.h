#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class AuthManager;

// What a run needs from the account: tokens and the two sync settings.
struct UploadAccount {
    // A token valid for at least another minute (refreshed when close to expiry).
    std::function<QCoro::Task<QString>()> getValidAccessToken;
    // A new token, asked for after Drive refused the current one.
    std::function<QCoro::Task<QString>()> refreshAccessToken;
    std::function<QString()> getTargetFolder; // trimmed, or "DJI_Media"
    std::function<bool()> getCreateDateSubfolder;

    static UploadAccount fromAuthManager(AuthManager& manager);
};
