// The panel's side of a card's life: the automatic run when a card is inserted, the verdict notice at the end of a
// run, and eject.
#include "panel/AutoSyncPreference.h"
#include "panel/PanelModel.h"

#include "account/AuthManager.h"
#include "media/DeviceDetector.h"
#include "platform/DesktopNotifier.h"
#include "texts/LocalizationManager.h"

#include <QPointer>

void PanelModel::setupDeviceLifecycle(Services& services) {
    // Each service falls back to a default when none is passed: the shared preference,
    // VolumeEjector::eject and VolumeEjector::isAvailable.
    m_autoSyncOnInsert = services.autoSyncOnInsert
                             ? std::move(services.autoSyncOnInsert)
                             : std::function<bool()>([] { return AutoSyncPreference::shared().isEnabled(); });
    m_ejector = services.ejector ? std::move(services.ejector)
                                 : std::function<QCoro::Task<VolumeEjector::Result>(QString)>(&VolumeEjector::eject);
    m_ejectAvailable = services.ejectAvailable ? std::move(services.ejectAvailable)
                                               : std::function<bool()>(&VolumeEjector::isAvailable);
    connect(m_session.get(), &CardSession::devicesChanged, this, &PanelModel::noteInsertedCards);
    // A queued card starts once its scan is in and nothing else runs.
    connect(m_session.get(), &CardSession::scanFinished, this, &PanelModel::startQueuedAutoSync);
    // After each sync the queue is tried again, so queued cards run one after another.
    connect(this, &PanelModel::syncFinished, this, &PanelModel::startQueuedAutoSync);
}

void PanelModel::noteInsertedCards() {
    QSet<QString> connected;
    // A card missing from the last device list counts as newly inserted, and the preference is
    // read at that moment.
    for (const ConnectedDevice& device : detector().connectedDevices()) {
        connected.insert(device.id());
        if (!m_knownCards.contains(device.id()) && m_autoSyncOnInsert())
            m_autoSyncQueue.append(device.id());
    }
    // Cards that left are forgotten, so putting one back counts as a new insertion, and their
    // queued runs are dropped.
    m_knownCards = connected;
    m_autoSyncQueue.removeIf([&connected](const QString& id) { return !connected.contains(id); });
}

void PanelModel::startQueuedAutoSync() {
    // Waits while a sync, a scan or a verification runs, or while no one is signed in; a later
    // scanFinished or syncFinished tries again.
    if (m_autoSyncQueue.isEmpty() || isSyncRunning() || isScanning() || !m_authManager->isAuthenticated())
        return;
    for (const CardCheck& check : std::as_const(m_cardChecks)) {
        if (check.running)
            return;
    }
    // The first queued card with a scan result goes; cards still being scanned keep their place.
    const auto next = std::find_if(m_autoSyncQueue.cbegin(), m_autoSyncQueue.cend(),
                                   [this](const QString& id) { return volumeScanResults().contains(id); });
    if (next == m_autoSyncQueue.cend())
        return;
    const QString cardId = *next;
    m_autoSyncQueue.removeAll(cardId);
    const QString prefix = cardId + QLatin1Char('/');
    QList<ScannedMediaItem> items = selectedItems();
    // Only this card's selected items are kept, matched by the prefix cardId plus a slash: card X
    // takes X/a.jpg but not XY/a.jpg.
    items.removeIf([&prefix](const ScannedMediaItem& item) { return !item.id().startsWith(prefix); });
    setDeleteErrorNotice({});
    setMessages(std::nullopt, std::nullopt);
    if (items.isEmpty()) {
        // Nothing new on the card: its verdict is still what the user waits for.
        announceVerdicts({cardId}, {});
        return;
    }
    runSync(std::move(items));
}

QStringList PanelModel::cardsOf(const QList<ScannedMediaItem>& items) const {
    QStringList cards;
    // Follows the order of the connected devices; cards with no item in the list are left out.
    for (const ConnectedDevice& device : detector().connectedDevices()) {
        const QString prefix = device.id() + QLatin1Char('/');
        if (std::any_of(items.cbegin(), items.cend(),
                        [&prefix](const ScannedMediaItem& item) { return item.id().startsWith(prefix); }))
            cards.append(device.id());
    }
    return cards;
}

QCoro::Task<> PanelModel::announceVerdicts(QStringList cardIds, QString runSummary) {
    QPointer<PanelModel> self(this);
    for (const QString& cardId : std::as_const(cardIds)) {
        // Stops at the first card that can no longer be checked, which skips the rest as well.
        if (!self || !m_authManager->isAuthenticated() || !volumeScanResults().contains(cardId))
            co_return;
        QString volumeName;
        // An unknown card leaves the name empty.
        for (const ConnectedDevice& device : detector().connectedDevices()) {
            if (device.id() == cardId)
                volumeName = device.volumeName;
        }
        // Marked running before the check, so the panel shows progress and other checks and
        // automatic runs wait.
        CardCheck& check = m_cardChecks[cardId];
        check.running = true;
        check.progress = 0;
        publish();
        QCoro::Task<> checking = runVerification(cardId);
        co_await checking;
        if (!self)
            co_return;
        const std::optional<VolumeVerdict> verdict = cardVerdict(cardId);
        // A missing verdict or a removed card gets no notice; the loop goes on with the next card.
        if (!verdict || verdict->cardRemoved)
            continue;
        DesktopNotifier::Notice notice;
        notice.title = m_loc->verdictNoticeTitle(volumeName, verifyTextOf(cardId));
        notice.body = runSummary;
        notice.actions = {{QStringLiteral("eject"), m_loc->ejectAction()},
                          {QStringLiteral("open"), m_loc->openPanelAction()}};
        notice.withoutActionsHint = m_loc->verdictNoticeHint();
        // The action may come after the panel is gone, hence the QPointer; any key other than
        // eject opens the panel.
        notice.onAction = [self, cardId](const QString& key) {
            if (!self)
                return;
            if (key == QLatin1String("eject"))
                self->ejectCard(cardId);
            else
                Q_EMIT self->panelRequested();
        };
        m_notifier->sendNotice(notice);
    }
}

// ---- eject ----

bool PanelModel::isCardBusy(const QString& cardId) const {
    // A card is busy while its check runs, while it ejects, or while any of its items is in the
    // upload run.
    if (m_cardChecks.value(cardId).running || m_ejecting.contains(cardId))
        return true;
    const QString prefix = cardId + QLatin1Char('/');
    const QList<ScannedMediaItem> onCards = m_session->items();
    return std::any_of(onCards.cbegin(), onCards.cend(), [this, &prefix](const ScannedMediaItem& item) {
        return item.id().startsWith(prefix) && isInUploadRun(item.id());
    });
}

QList<QPair<QString, QString>> PanelModel::ejectableCards() const {
    QList<QPair<QString, QString>> cards;
    // Empty when ejecting is unavailable, so no eject entries are offered.
    if (!m_ejectAvailable())
        return cards;
    for (const ConnectedDevice& device : detector().connectedDevices())
        cards.append({device.id(), device.volumeName});
    return cards;
}

void PanelModel::ejectCard(const QString& cardId) {
    QString volumeName;
    for (const ConnectedDevice& device : detector().connectedDevices()) {
        if (device.id() == cardId)
            volumeName = device.volumeName;
    }
    // An unknown card, which has no volume name, or one already ejecting is ignored.
    if (volumeName.isEmpty() || m_ejecting.contains(cardId))
        return;
    if (isCardBusy(cardId)) {
        setMessages(m_loc->ejectRefusedWhileReading(volumeName), std::nullopt);
        return;
    }
    runEject(cardId, volumeName);
}

QCoro::Task<> PanelModel::runEject(QString cardId, QString volumeName) {
    QPointer<PanelModel> self(this);
    // Marked before the await, so repeated requests are ignored and the card cannot start an
    // automatic run meanwhile.
    m_ejecting.insert(cardId);
    m_autoSyncQueue.removeAll(cardId);
    publish();
    QCoro::Task<VolumeEjector::Result> ejecting = m_ejector(cardId);
    const VolumeEjector::Result result = co_await ejecting;
    if (!self)
        co_return;
    m_ejecting.remove(cardId);
    if (result.ok())
        setMessages(std::nullopt, m_loc->ejectDone(volumeName));
    else
        setMessages(m_loc->ejectFailureText(result.failure, volumeName, result.detail), std::nullopt);
}

void PanelModel::addEjectState(QVariantMap& card, const QString& cardId) const {
    // ejectShown tells whether to show the control at all, canEject whether it is usable now.
    card.insert(QStringLiteral("canEject"), m_ejectAvailable() && !isCardBusy(cardId));
    card.insert(QStringLiteral("ejectShown"), m_ejectAvailable());
    card.insert(QStringLiteral("ejecting"), m_ejecting.contains(cardId));
}
