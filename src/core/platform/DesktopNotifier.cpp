/*
 * Holds the process-wide notifier and the default delivery of a notice by notifiers that show no
 * buttons.
 */
#include "platform/DesktopNotifier.h"

namespace {
DesktopNotifier* s_testNotifier = nullptr;
}

DesktopNotifier& DesktopNotifier::shared() {
    // A test notifier, when set, takes precedence over the platform one, which is created on the
    // first call and lives until exit.
    if (s_testNotifier)
        return *s_testNotifier;
    static const std::unique_ptr<DesktopNotifier> instance = create();
    return *instance;
}

void DesktopNotifier::setSharedForTesting(DesktopNotifier* notifier) {
    s_testNotifier = notifier;
}

void DesktopNotifier::sendNotice(const Notice& notice) {
    // The hint is joined on a new line only when there is one, since no buttons are offered here.
    sendNotification(notice.title, notice.withoutActionsHint.isEmpty()
                                       ? notice.body
                                       : notice.body + QLatin1Char('\n') + notice.withoutActionsHint);
}
