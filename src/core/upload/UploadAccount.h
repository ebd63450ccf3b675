#pragma once

#include "common/NetworkError.h"
#include "drive/DriveRequestError.h"
#include "drive/DriveUnauthorizedError.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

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
    std::function<double()> getOutageWaitMinutes = {};    // empty: none, a request fails after its quick tries
    // The signed-in account's stable id, for the ledger's records; empty function: unknown.
    std::function<QCoro::Task<QString>()> getAccountId = {};

    static UploadAccount fromAuthManager(AuthManager& manager);

    // Runs `request` with `token`; when Drive refuses it (401), a new token replaces `token` and the request runs
    // once more. `token` must outlive the task.
    template <typename T>
    QCoro::Task<T> withRefreshOn401(QString& token, std::function<QCoro::Task<T>(QString)> request) const {
        bool refused = false;
        try {
            co_return co_await request(token);
        } catch (const DriveUnauthorizedError&) {
            refused = true;
        }
        Q_ASSERT(refused);
        token = co_await refreshAccessToken();
        co_return co_await request(token);
    }

    // The same for a lookup whose failure (DriveRequestError, NetworkError) means "nothing known": none then.
    template <typename T>
    QCoro::Task<std::optional<T>> lookupOrNothing(QString& token,
                                                  std::function<QCoro::Task<T>(QString)> request) const {
        std::optional<T> result;
        try {
            result = co_await withRefreshOn401(token, std::move(request));
        } catch (const DriveRequestError&) {
        } catch (const NetworkError&) {
        }
        co_return result;
    }
};
