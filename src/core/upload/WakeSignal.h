#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <coroutine>
#include <memory>
#include <vector>

// Something a coroutine waits for without spinning: wait() resumes at the next fire(), from the event loop. Fired
// twice before the loop turns, each waiter still resumes once (QCoro's signal awaiter would be called a second time
// after its coroutine had ended and freed it).
class WakeSignal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QCoro::Task<void> wait();
    void fire();

signals:
    void fired();

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        bool waiting = true; // false once its wait() has ended or was destroyed
    };
    std::vector<std::shared_ptr<Waiter>> m_waiters;
};
