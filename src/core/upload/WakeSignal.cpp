#include "upload/WakeSignal.h"

#include <QCoro/QCoroSignal>

QCoro::Task<void> WakeSignal::wait() {
    co_await qCoro(this, &WakeSignal::fired);
}
