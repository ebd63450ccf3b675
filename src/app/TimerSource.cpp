/*
 * Supplies Timer objects backed by QTimer.
 */
#include "TimerSource.h"

#include <QTimer>

namespace {

class QtTimer : public Timer {
public:
    void start(int intervalMs, bool repeating, std::function<void()> tick) override {
        // Dropping the old connection first means a restarted timer calls only the newest tick,
        // never one from an earlier start.
        QObject::disconnect(m_connection);
        m_timer.setSingleShot(!repeating);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(intervalMs);
    }
    void stop() override {
        m_timer.stop();
        // Disconnecting also releases the callback and whatever it captured.
        QObject::disconnect(m_connection);
    }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

} // namespace

std::unique_ptr<Timer> QtTimerSource::createTimer() {
    return std::make_unique<QtTimer>();
}
