#pragma once

#include "drive/DriveResponse.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <optional>

// How every Drive request meets a transient failure (429, 5xx, a rate-limit 403, a broken connection): at most five
// tries with waits of 2, 4, 8 and 16 seconds, or the server's Retry-After when longer, capped at a minute. Other
// answers come back at once; a refused token (DriveUnauthorizedError) passes through for the caller to refresh.
// The waits go through an injected function, so a run can wake them on pause or cancel and tests take no time.
class RetryPolicy {
public:
    // Suspends for the given seconds; may end early and may throw (a cancelled run).
    using Wait = std::function<QCoro::Task<void>(double seconds)>;
    using Request = std::function<QCoro::Task<DriveResponse>()>;

    static constexpr int maxAttempts = 5;
    static constexpr double maximumRetryAfterSeconds = 60;

    // An empty wait sleeps on the event loop; an empty clock is the wall clock (for Retry-After dates).
    explicit RetryPolicy(Wait wait = {}, std::function<QDateTime()> now = {});

    // 429, any 5xx, and a 403 whose reason is a rate limit.
    static bool isTransient(const DriveResponse& response);
    // The wait after the failed try number `attempt` (0-based): 2^(attempt+1) seconds, or Retry-After when longer.
    double delayAfter(int attempt, const QByteArray& retryAfter = {}) const;
    // Retry-After as seconds (a number or an HTTP date), at most maximumRetryAfterSeconds; nothing when unreadable.
    std::optional<double> retryAfterSeconds(const QByteArray& value) const;
    QCoro::Task<void> wait(double seconds) const;

    // Sends the request until its answer is not transient or the tries run out, and returns the last answer.
    // A transport failure (NetworkError) on the last try is thrown.
    QCoro::Task<DriveResponse> send(Request request) const;

private:
    Wait m_wait;
    std::function<QDateTime()> m_now;
};
