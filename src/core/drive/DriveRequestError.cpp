/*
 * Builds the user-facing text of a DriveRequestError from two parts joined by a translated "%1:
 * %2". The first part is a translated phrase picked by the kind. The second is the stored message
 * as it stands for folderNotReachable, and for every other kind DriveAnswerText's description of
 * the status code and message.
 */
#include "drive/DriveRequestError.h"

#include "drive/DriveAnswerText.h"

#include <QCoreApplication>

// A kind added to the enum without a case here leaves `what` empty, so the text would begin with
// ": ".
QString DriveRequestError::localizedDescription() const {
    QString what;
    switch (m_kind) {
    case Kind::folderNotFound:
        what = QCoreApplication::translate("DriveRequestError", "Could not look up the Google Drive folder");
        break;
    case Kind::folderNotCreated:
        what = QCoreApplication::translate("DriveRequestError", "Could not create the Google Drive folder");
        break;
    case Kind::sessionNotCreated:
        what = QCoreApplication::translate("DriveRequestError", "Could not start the Google Drive upload session");
        break;
    case Kind::sessionQueryFailed:
        what = QCoreApplication::translate("DriveRequestError", "Could not query the Google Drive upload session");
        break;
    case Kind::fileQueryFailed:
        what = QCoreApplication::translate("DriveRequestError", "Could not query the Google Drive file");
        break;
    case Kind::fileNotTrashed:
        what = QCoreApplication::translate("DriveRequestError", "Could not move the Google Drive file to the trash");
        break;
    // Its message holds the setting the user gave (link or ID), not a server reply, which is why
    // `why` skips DriveAnswerText for this kind alone.
    case Kind::folderNotReachable:
        what = QCoreApplication::translate(
            "DriveRequestError", "Cannot reach the target Google Drive folder (Tidemark can use only folders it "
                                 "created)");
        break;
    case Kind::aboutQueryFailed:
        what = QCoreApplication::translate("DriveRequestError", "Could not query the Google Drive account");
        break;
    }
    // The folder the user named, as named.
    const QString why =
        m_kind == Kind::folderNotReachable ? m_message : DriveAnswerText::describe(m_statusCode, m_message);
    //: %1 says what failed, %2 why: Drive's answer as a sentence, or the folder named
    return QCoreApplication::translate("DriveRequestError", "%1: %2").arg(what, why);
}
