/*
 * Runs one request through send, which loops over tries. Each answer is classified by isTransient;
 * an answer that is not transient, or one that comes when no retry is left, is returned as it is.
 * A NetworkError is rethrown once retries run out. Attempts keeps each request's try count and
 * total seconds waited. It allows a retry while quick tries remain or while the waits stay under
 * the outage budget. Past the quick tries, each wait is cut to the budget that is left, and the
 * observer is told. The constructor fills in an event-loop sleep and the wall clock when these are
 * not injected.
 */
#include "drive/RetryPolicy.h"

#include "common/NetworkError.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>

#include <chrono>
#include <cmath>

namespace {

bool isRateLimitRefusal(const DriveResponse& response) {
    const auto body = response.jsonObject();
    if (!body)
        return false;
    // Missing or wrongly typed levels of error.errors[].reason turn into empty objects or arrays,
    // so the loop simply finds no reason.
    const QJsonArray errors = body->value(QStringLiteral("error")).toObject().value(QStringLiteral("errors")).toArray();
    for (const QJsonValue& error : errors) {
        const QString reason = error.toObject().value(QStringLiteral("reason")).toString();
        if (reason == QLatin1String("rateLimitExceeded") || reason == QLatin1String("userRateLimitExceeded"))
            return true;
    }
    return false;
}

} // namespace

RetryPolicy::RetryPolicy(Wait wait, std::function<QDateTime()> now, Jitter jitter)
    : m_wait(std::move(wait)), m_now(std::move(now)), m_jitter(std::move(jitter)) {
    if (!m_wait) {
        m_wait = [](double seconds) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(seconds * 1000.0)));
        };
    }
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTimeUtc(); };
}

bool RetryPolicy::isTransient(const DriveResponse& response) {
    const int status = response.statusCode;
    // A 403 with any other reason, such as a permission refusal, is returned at once.
    return status == 429 || (status >= 500 && status <= 599) || (status == 403 && isRateLimitRefusal(response));
}

std::optional<double> RetryPolicy::retryAfterSeconds(const QByteArray& value) const {
    const QByteArray trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // For example "120" gives 120, which is clamped to 60; "-5" is clamped to 0. An HTTP date is
    // measured from m_now(), so a date already past also gives 0.
    const qint64 seconds = trimmed.toLongLong(&ok);
    double wait = 0;
    if (ok) {
        wait = double(seconds);
    } else {
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(trimmed), Qt::RFC2822Date);
        if (!when.isValid())
            return std::nullopt;
        wait = double(m_now().msecsTo(when)) / 1000.0;
    }
    // A server asking for hours would hold the run (and the machine awake) for nothing the user can see.
    return std::clamp(wait, 0.0, maximumRetryAfterSeconds);
}

RetryPolicy::Jitter RetryPolicy::randomJitter() {
    return [](double seconds) { return seconds * (0.5 + 0.5 * QRandomGenerator::global()->generateDouble()); };
}

double RetryPolicy::delayAfter(int attempt, const QByteArray& retryAfter) const {
    // For example attempt 0 gives 2 s, attempt 3 gives 16 s, and attempt 5 or later gives the 64 s
    // cap. The exponent is capped at 30 so pow stays bounded. A jittered 16 s lands between 8 and
    // 16 s, and a Retry-After of 30 s overrides it.
    double backoff = std::min(std::pow(2.0, std::min(attempt + 1, 30)), maxBackoffSeconds);
    if (m_jitter)
        backoff = m_jitter(backoff);
    return std::max(backoff, retryAfterSeconds(retryAfter).value_or(0));
}

bool RetryPolicy::Attempts::mayRetry() const {
    // With maxAttempts 5, attempts 0 to 3 may always retry; from attempt 4 on, retrying depends on
    // m_waited, which also counts the quick waits, staying below the budget.
    return m_attempt + 1 < maxAttempts || m_waited < m_policy.outageBudget();
}

QCoro::Task<void> RetryPolicy::Attempts::waitBeforeRetry(QByteArray retryAfter) {
    double seconds = m_policy.delayAfter(m_attempt, retryAfter);
    if (m_attempt + 1 >= maxAttempts) {
        // Waiting out an outage: never past the budget.
        seconds = std::clamp(m_policy.outageBudget() - m_waited, 0.0, seconds);
        if (m_policy.m_observer)
            m_policy.m_observer(seconds);
    }
    // The counters move before the sleep, so a wait that throws on cancellation has already been
    // counted.
    m_waited += seconds;
    ++m_attempt;
    co_await m_policy.wait(seconds);
}

QCoro::Task<void> RetryPolicy::wait(double seconds) const {
    co_await m_wait(seconds);
}

QCoro::Task<DriveResponse> RetryPolicy::send(Request request) const {
    for (Attempts attempts(*this);;) {
        QByteArray retryAfter;
        try {
            DriveResponse response = co_await request();
            if (!isTransient(response) || !attempts.mayRetry())
                co_return response;
            retryAfter = response.header("Retry-After");
        } catch (const NetworkError&) {
            if (!attempts.mayRetry())
                throw;
        }
        // After a NetworkError, retryAfter stays empty, so the wait is the backoff alone.
        co_await attempts.waitBeforeRetry(retryAfter);
    }
}
