#pragma once

#include <QString>

// Why the file being uploaded is to stop at its next chunk boundary.
class PreemptionReason {
public:
    enum class Kind { jumpQueue, pauseCurrent, skipCurrent };

    // The item targetItemId goes first; the stopped file resumes right after it.
    static PreemptionReason jumpQueue(const QString& targetItemId) { return {Kind::jumpQueue, targetItemId}; }
    // The stopped file waits among the paused items.
    static PreemptionReason pauseCurrent() { return {Kind::pauseCurrent, QString()}; }
    // The stopped file leaves the run.
    static PreemptionReason skipCurrent() { return {Kind::skipCurrent, QString()}; }

    Kind kind() const { return m_kind; }
    QString targetItemId() const { return m_targetItemId; } // jumpQueue only

    bool operator==(const PreemptionReason&) const = default;

private:
    PreemptionReason(Kind kind, QString targetItemId) : m_kind(kind), m_targetItemId(std::move(targetItemId)) {}

    Kind m_kind;
    QString m_targetItemId;
};
