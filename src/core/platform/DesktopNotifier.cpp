#include "platform/DesktopNotifier.h"

namespace {
DesktopNotifier* s_testNotifier = nullptr;
}

DesktopNotifier& DesktopNotifier::shared() {
    if (s_testNotifier)
        return *s_testNotifier;
    static const std::unique_ptr<DesktopNotifier> instance = create();
    return *instance;
}

void DesktopNotifier::setSharedForTesting(DesktopNotifier* notifier) {
    s_testNotifier = notifier;
}
