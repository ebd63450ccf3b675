#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Ejects a card through UDisks2 on the system bus, as the file manager's eject does: unmounts the file system
// mounted at the path, then powers the drive off when it is removable (a card reader, a camera on USB), so that
// it can be pulled out safely.
namespace VolumeEjector {

enum class Failure {
    none,
    notFound,    // UDisks2 knows no file system mounted there
    busy,        // a program still has files open on it
    refused,     // UDisks2 (or its authorization) said no; the detail says why
    unavailable, // no UDisks2 on the system bus
};

struct Result {
    Failure failure = Failure::none;
    QString detail;          // UDisks2's own message, for the log and for "refused"
    bool poweredOff = false; // the drive was removable and is powered off now
    bool ok() const { return failure == Failure::none; }
};

QCoro::Task<Result> eject(QString mountPoint);

// UDisks2 runs or can be started on the system bus: without it eject is not offered. Asked once, then kept up to
// date as the service comes and goes.
bool isAvailable();

} // namespace VolumeEjector
