#pragma once

#include <QDateTime>

// Dates in the ledger and the session file are seconds since 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

double secondsSinceReference(const QDateTime& dateTime);
QDateTime fromSecondsSinceReference(double seconds);

} // namespace ReferenceDate
