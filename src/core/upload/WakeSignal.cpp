#include "upload/WakeSignal.h"

#include <utility>

QCoro::Task<void> WakeSignal::wait() {
    struct Awaiter {
        WakeSignal* wake;
        std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            waiter->handle = handle;
            wake->m_waiters.push_back(waiter);
        }
        void await_resume() const noexcept {}
        // A wait destroyed before its fire (its task dropped) is never resumed.
        ~Awaiter() { waiter->waiting = false; }
    };
    // Named: g++ 12 destroys a temporary awaited in a co_await twice.
    Awaiter awaiter{this};
    co_await awaiter;
}

void WakeSignal::fire() {
    emit fired();
    if (m_waiters.empty())
        return;
    QMetaObject::invokeMethod(
        this,
        [waiters = std::exchange(m_waiters, {})] {
            // One resumed waiter may end another's wait (a run that ends): that one is skipped.
            for (const std::shared_ptr<Waiter>& waiter : waiters)
                if (std::exchange(waiter->waiting, false))
                    waiter->handle.resume();
        },
        Qt::QueuedConnection);
}
