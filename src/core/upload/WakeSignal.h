#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

// Something a coroutine waits for without spinning: wait() resumes at the next fire().
class WakeSignal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QCoro::Task<void> wait();
    void fire() { emit fired(); }

signals:
    void fired();
};
