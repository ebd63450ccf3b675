#pragma once

#include "drive/DriveResponse.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <optional>

// How every Drive request meets a transient failure (429, 5xx, a rate-limit 403, a broken connection): five quick
// tries with waits of about 2, 4, 8 and 16 seconds, or the server's Retry-After when longer (capped at a minute).
// With an outage budget the request then goes on waiting, the waits doubling up to maxBackoffSeconds, until the
// budget is spent: an outage of some minutes does not end a run of hours. Each wait is shortened by a random part
// (jitter), so that many clients do not come back at the same instant. Other answers come back at once; a refused
// token (DriveUnauthorizedError) passes through for the caller to refresh. The waits go through an injected
// function, so a run can wake them on pause or cancel and tests take no time.
class RetryPolicy {
public:
    // Suspends for the given seconds; may end early and may throw (a cancelled run).
    using Wait = std::function<QCoro::Task<void>(double seconds)>;
    using Request = std::function<QCoro::Task<DriveResponse>()>;
    // The wait actually taken for a planned one (jitter); empty: as planned.
    using Jitter = std::function<double(double seconds)>;
    // Told before each wait beyond the quick tries: the request is waiting out an outage.
    using OutageObserver = std::function<void(double seconds)>;

    static constexpr int maxAttempts = 5;
    static constexpr double maximumRetryAfterSeconds = 60;
    static constexpr double maxBackoffSeconds = 64;

    // An empty wait sleeps on the event loop; an empty clock is the wall clock (for Retry-After dates).
    explicit RetryPolicy(Wait wait = {}, std::function<QDateTime()> now = {}, Jitter jitter = {});

    // Between half and all of the planned wait, at random.
    static Jitter randomJitter();

    // Seconds of waiting a request may spend beyond its quick tries (0: none, the request fails after them). Asked at
    // each wait, so a setting changed during an outage holds for the wait under way.
    using Budget = std::function<double()>;
    void setOutageBudget(Budget seconds) { m_outageBudget = std::move(seconds); }
    double outageBudget() const { return m_outageBudget ? m_outageBudget() : 0; }
    void setOutageObserver(OutageObserver observer) { m_observer = std::move(observer); }

    // The course of one request's tries: counts the waits so the budget holds in emulated time as well.
    class Attempts {
    public:
        explicit Attempts(const RetryPolicy& policy) : m_policy(policy) {}
        int attempt() const { return m_attempt; }
        // After a transient failure of the current try: whether another try is allowed.
        bool mayRetry() const;
        // For a request whose quick tries were made elsewhere (the token service's): the next wait is an outage's.
        void skipQuickTries() { m_attempt = std::max(m_attempt, maxAttempts - 1); }
        // Waits before the next try (the server's Retry-After counts), then moves on to it.
        QCoro::Task<void> waitBeforeRetry(QByteArray retryAfter = {});

    private:
        const RetryPolicy& m_policy;
        int m_attempt = 0;
        double m_waited = 0;
    };

    // 429, any 5xx, and a 403 whose reason is a rate limit.
    static bool isTransient(const DriveResponse& response);
    // The wait after the failed try number `attempt` (0-based): 2^(attempt+1) seconds up to maxBackoffSeconds,
    // jittered, or Retry-After when longer.
    double delayAfter(int attempt, const QByteArray& retryAfter = {}) const;
    // Retry-After as seconds (a number or an HTTP date), at most maximumRetryAfterSeconds; nothing when unreadable.
    std::optional<double> retryAfterSeconds(const QByteArray& value) const;
    QCoro::Task<void> wait(double seconds) const;

    // Sends the request until its answer is not transient or the tries (and the outage budget) run out, and returns
    // the last answer. A transport failure (NetworkError) on the last try is thrown.
    QCoro::Task<DriveResponse> send(Request request) const;

private:
    Wait m_wait;
    std::function<QDateTime()> m_now;
    Jitter m_jitter;
    Budget m_outageBudget;
    OutageObserver m_observer;
};
