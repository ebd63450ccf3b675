#pragma once

#include <QDateTime>
#include <QString>

// What the content check found of one card file: whether Drive holds its content now, and if not, why not.
struct ContentCheck {
    enum class Result {
        inDrive,       // a non-trashed copy with the file's size and MD5
        notInDrive,    // no copy Drive shows this account (none made, trashed, deleted, another account's)
        differs,       // a copy whose size or MD5 is not the file's
        changedOnCard, // the file changed while it was read
        unreadable,    // the file could not be read
        gone,          // the file is no longer on the card
        cardRemoved,   // the card went away during the check
        unreachable,   // Drive could not be asked, or kept failing after the retries
        signInNeeded,  // no valid sign-in: never signed in, or the sign-in expired and could not be renewed
    };

    Result result = Result::unreachable;
    QString detail;      // the error behind unreachable and signInNeeded
    QString fingerprint; // of the file as read; empty when it was not read
    // The file as it was read, so that a deletion can tell a change made after the check.
    qint64 size = -1;
    QDateTime modified;

    bool confirmed() const { return result == Result::inDrive; }
};
