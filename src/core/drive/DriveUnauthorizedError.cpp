/*
 * Gives the fixed, translated text shown when Drive refuses the token; the stored body is left out
 * of it.
 */
#include "drive/DriveUnauthorizedError.h"

#include <QCoreApplication>

#include <QString>

QString DriveUnauthorizedError::localizedDescription() const {
    return QCoreApplication::translate("DriveUnauthorizedError",
                                       "Google Drive refused the access token (status 401): sign in again.");
}
