#pragma once

#include <QDateTime>

// Dates in the ledger and the session file are seconds since 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

double secondsSinceReference(const QDateTime& dateTime);
QDateTime fromSecondsSinceReference(double seconds);
// The same time in milliseconds since the Unix epoch, without building a QDateTime (|seconds| < 1e12).
qint64 msecsSinceEpochOf(double seconds);

} // namespace ReferenceDate
