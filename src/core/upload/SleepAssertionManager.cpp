/*
 * Keeps a set of holders under one mutex. The first activate takes the token, and the deactivate
 * that empties the set takes it away.
 */
#include "upload/SleepAssertionManager.h"

SleepAssertionManager::SleepAssertionManager(std::unique_ptr<SleepInhibitor> inhibitor)
    : m_inhibitor(std::move(inhibitor)) {}

SleepAssertionManager& SleepAssertionManager::shared() {
    // Lives as long as the process: the inhibition ends with the process's bus connections anyway.
    static auto* instance = new SleepAssertionManager(SleepInhibitor::create());
    return *instance;
}

void SleepAssertionManager::activate(const void* holder, const QString& reason) {
    std::lock_guard guard(m_lock);
    m_holders.insert(holder);
    if (!m_activityToken)
        m_activityToken = m_inhibitor->inhibit(reason);
}

void SleepAssertionManager::deactivate(const void* holder) {
    // Moved out under the lock and destroyed only once the lock is released, so ending the
    // inhibition runs unlocked.
    std::unique_ptr<SleepInhibitor::Inhibition> ending;
    {
        std::lock_guard guard(m_lock);
        m_holders.erase(holder);
        if (m_holders.empty())
            ending = std::move(m_activityToken);
    }
}

bool SleepAssertionManager::isAssertionActive() const {
    std::lock_guard guard(m_lock);
    return m_activityToken != nullptr;
}
