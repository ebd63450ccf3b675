/*
 * Converts between QDateTime and seconds since 2001-01-01 UTC by shifting Unix-epoch milliseconds
 * by a fixed offset.
 */
#include "common/ReferenceDate.h"

#include <cmath>

namespace {
// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 kReferenceEpochMs = 978307200000LL;
} // namespace

namespace ReferenceDate {

double secondsSinceReference(const QDateTime& dateTime) {
    return double(dateTime.toMSecsSinceEpoch() - kReferenceEpochMs) / 1000.0;
}

QDateTime fromSecondsSinceReference(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpochOf(seconds), Qt::UTC);
}

qint64 msecsSinceEpochOf(double seconds) {
    // Rounds to the nearest millisecond: 1.5 seconds gives the reference epoch plus 1500 ms.
    return kReferenceEpochMs + qint64(std::llround(seconds * 1000.0));
}

} // namespace ReferenceDate
