#pragma once

#include "drive/DriveService.h"
#include "drive/RetryPolicy.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

// What about.get says of the signed-in Google account: who it is and how much of its storage is used.
struct DriveAbout {
    QString permissionId; // the account's stable id: the same for every sign-in of that account
    QString emailAddress;
    QString displayName;
    std::optional<qint64> storageLimit; // none when the account's storage is unlimited
    qint64 storageUsage = 0;

    // The one partial response asked for.
    static constexpr const char* fields = "user(permissionId,emailAddress,displayName),storageQuota(limit,usage)";

    // Nothing when the object names no user.permissionId.
    static std::optional<DriveAbout> fromJson(const QJsonObject& object);

    // One about.get, retried by the policy. Throws DriveRequestError (aboutQueryFailed) when the answer still fails
    // or cannot be read, NetworkError when the request cannot be carried out and DriveUnauthorizedError on a 401.
    static QCoro::Task<DriveAbout> fetch(QString token, DriveService service = DriveService(),
                                         RetryPolicy retry = RetryPolicy());

    bool operator==(const DriveAbout&) const = default;
};
