/*
 * Holds the settings page's editable inputs and writes them to AuthManager and its settings store.
 * Each setter ignores a value equal to the current one and emits its own change signal. canSignIn
 * is re-signalled whenever stored credentials, the inputs' ability to be saved, or the
 * authenticating flag change. Credentials are saved after a 700 ms pause in typing, or at once
 * before sign-in. Sign-in runs as a detached coroutine guarded by QPointer, with a timeout that
 * starts only once the authorization URL is ready. A target folder that looks like a Drive link or
 * id is checked against Drive before it is stored.
 */
#include "SettingsForm.h"

#include "account/AuthManager.h"
#include "common/TidemarkError.h"
#include "drive/DriveFolderResolver.h"
#include "texts/LocalizationManager.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include <limits>

namespace {

// The threshold as the stepper shows it; a stored value beyond int is clamped, not wrapped.
int toStepperValue(qint64 megabytes) {
    // For example, a stored 3,000,000,000 shows as 2147483647 rather than as a negative number.
    return int(std::clamp<qint64>(megabytes, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

SettingsForm::SettingsForm(QObject* parent)
    : SettingsForm(AuthManager::shared(), LocalizationManager::shared(), parent) {}

SettingsForm::SettingsForm(AuthManager& auth, LocalizationManager& loc, QObject* parent)
    : QObject(parent), m_auth(auth), m_loc(loc), m_credentialsTimer(new QTimer(this)) {
    m_credentialsTimer->setSingleShot(true);
    m_credentialsTimer->setInterval(700);
    // When typing pauses, applyCredentials runs and saves the inputs only if they differ from what
    // is stored.
    connect(m_credentialsTimer, &QTimer::timeout, this, &SettingsForm::applyCredentials);
    connect(&m_auth, &AuthManager::hasClientCredentialsChanged, this, &SettingsForm::canSignInChanged);
    // canSignIn reads canSaveCredentials, so a change in one is forwarded as a change in the
    // other.
    connect(this, &SettingsForm::canSaveCredentialsChanged, this, &SettingsForm::canSignInChanged);
}

bool SettingsForm::canSignIn() const {
    return !m_isAuthenticating && (m_auth.hasClientCredentials() || canSaveCredentials());
}

void SettingsForm::setClientIdInput(const QString& text) {
    if (text == m_clientIdInput)
        return;
    // The old state is captured before assignment so that canSaveCredentialsChanged fires only on
    // a real transition, not on every keystroke.
    const bool couldSave = canSaveCredentials();
    m_clientIdInput = text;
    Q_EMIT clientIdInputChanged();
    if (couldSave != canSaveCredentials())
        Q_EMIT canSaveCredentialsChanged();
}

void SettingsForm::setClientSecretInput(const QString& text) {
    if (text == m_clientSecretInput)
        return;
    const bool couldSave = canSaveCredentials();
    m_clientSecretInput = text;
    Q_EMIT clientSecretInputChanged();
    if (couldSave != canSaveCredentials())
        Q_EMIT canSaveCredentialsChanged();
}

void SettingsForm::setShowSecret(bool show) {
    if (show == m_showSecret)
        return;
    m_showSecret = show;
    Q_EMIT showSecretChanged();
}

void SettingsForm::setTargetFolderInput(const QString& text) {
    if (text == m_targetFolderInput)
        return;
    m_targetFolderInput = text;
    Q_EMIT targetFolderInputChanged();
}

void SettingsForm::setCreateDateSubfolderInput(bool flag) {
    if (flag == m_createDateSubfolderInput)
        return;
    m_createDateSubfolderInput = flag;
    Q_EMIT createDateSubfolderInputChanged();
}

void SettingsForm::setMinVideoSizeMBInput(int megabytes) {
    if (megabytes == m_minVideoSizeMBInput)
        return;
    m_minVideoSizeMBInput = megabytes;
    Q_EMIT minVideoSizeMBInputChanged();
}

void SettingsForm::setUploadSpeedLimitInput(int megabytesPerSecond) {
    // Clamping happens before the equality check, so a value that clamps to the current one emits
    // nothing.
    megabytesPerSecond = std::clamp(megabytesPerSecond, 0, int(SyncSettings::maxUploadSpeedLimitMBps));
    if (megabytesPerSecond == m_uploadSpeedLimitInput)
        return;
    m_uploadSpeedLimitInput = megabytesPerSecond;
    Q_EMIT uploadSpeedLimitInputChanged();
}

bool SettingsForm::canIncreaseUploadSpeedLimit() const {
    return m_uploadSpeedLimitInput < int(SyncSettings::maxUploadSpeedLimitMBps);
}

void SettingsForm::stepMinVideoSize(int direction) {
    // Only the sign of direction counts. Each step moves by one, and zero or a blocked direction
    // does nothing.
    if (direction == 0 || (direction < 0 ? !canDecreaseMinVideoSize() : !canIncreaseMinVideoSize()))
        return;
    setMinVideoSizeMBInput(
        std::clamp(m_minVideoSizeMBInput + (direction < 0 ? -1 : 1), minVideoSizeStepperMin, minVideoSizeStepperMax));
}

void SettingsForm::stepUploadSpeedLimit(int direction) {
    const int value = m_uploadSpeedLimitInput;
    // The thresholds differ so that up and down undo each other. Going down from 60 gives 50 and
    // up from 50 gives 60; down from 50 gives 45 and up from 45 gives 50; down from 15 gives 10
    // and up from 10 gives 15.
    if (direction < 0 && canDecreaseUploadSpeedLimit())
        setUploadSpeedLimitInput(value > 50 ? value - 10 : (value > 10 ? value - 5 : value - 1));
    else if (direction > 0 && canIncreaseUploadSpeedLimit())
        setUploadSpeedLimitInput(value >= 50 ? value + 10 : (value >= 10 ? value + 5 : value + 1));
}

void SettingsForm::loadExistingCredentials() {
    // Missing credentials fill the fields with empty text. Going through the setters keeps every
    // bound signal in step.
    setClientIdInput(m_auth.getClientId().value_or(QString()));
    setClientSecretInput(m_auth.getClientSecret().value_or(QString()));
    setTargetFolderInput(m_auth.settings().getTargetFolder());
    setCreateDateSubfolderInput(m_auth.settings().getCreateDateSubfolder());
    setMinVideoSizeMBInput(toStepperValue(m_auth.settings().getMinVideoSizeMB()));
    // A fraction set on the command line shows rounded up, so the form never reads as unlimited when it is not.
    setUploadSpeedLimitInput(int(std::ceil(m_auth.settings().getUploadSpeedLimitMBps())));
}

void SettingsForm::saveCredentials() {
    m_auth.saveClientCredentials(m_clientIdInput, m_clientSecretInput);
    // The confirmation appears right away and is cleared after m_confirmationMilliseconds.
    setSaveSuccessMessage(m_loc.credentialsSavedSuccess());
    // Each save clears its own confirmation; a later save does not extend an earlier one.
    QTimer::singleShot(m_confirmationMilliseconds, this, [this] { setSaveSuccessMessage(QString()); });
}

void SettingsForm::triggerOAuth() {
    // One sign-in per form: the button is disabled meanwhile, and a second call must not end the first.
    if (m_isAuthenticating)
        return;
    // What the fields hold is what the user signs in with, saved or not yet.
    applyCredentials();
    setIsAuthenticating(true);
    setErrorMessage(QString());
    m_signInEnd = SignInEnd::none;
    // The timer is parented to the form and is deleted by the coroutine once startAuthorization
    // has finished, whatever the outcome.
    auto* timeout = new QTimer(this);
    timeout->setSingleShot(true);
    // The reason is recorded before cancelling, so the coroutine reports a timeout instead of
    // whatever the cancel throws.
    connect(timeout, &QTimer::timeout, this, [this] {
        m_signInEnd = SignInEnd::timedOut;
        m_auth.cancelAuthorization();
    });
    const QMetaObject::Connection urlReady =
        connect(&m_auth, &AuthManager::authorizationUrlReady, this, [this, timeout](const QUrl& url, bool opened) {
            setAuthorizationUrl(url.toString(QUrl::FullyEncoded), opened);
            // The clock starts only once the URL exists, so preparation time is not counted. A
            // repeated URL signal restarts the full interval.
            timeout->start(m_signInTimeoutMilliseconds);
        });
    // The state is passed as parameters rather than captures, so it lives in the coroutine frame
    // after triggerOAuth returns.
    [](QPointer<SettingsForm> self, AuthManager* auth, QMetaObject::Connection urlReady,
       QPointer<QTimer> timeout) -> QCoro::Task<> {
        QString failure;
        try {
            co_await auth->startAuthorization();
        } catch (const TidemarkError& error) {
            failure = error.localizedDescription();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        // Cleanup happens before the self check, so the connection and timer are released even if
        // the form is gone. If the timer died with the form, the QPointer is null and the delete
        // does nothing.
        QObject::disconnect(urlReady);
        delete timeout.data();
        if (!self)
            co_return;
        // The recorded end overrides the thrown text: a timeout shows signInTimedOut, and a user
        // cancel shows no error at all.
        if (self->m_signInEnd == SignInEnd::timedOut)
            failure = self->m_loc.signInTimedOut();
        else if (self->m_signInEnd == SignInEnd::cancelled)
            failure = QString();
        self->setAuthorizationUrl(QString(), false);
        if (!failure.isEmpty())
            self->setErrorMessage(failure);
        // The busy flag is cleared last, so the button comes back only after the error is already
        // shown.
        self->setIsAuthenticating(false);
    }(this, &m_auth, urlReady, timeout);
}

void SettingsForm::cancelSignIn() {
    if (!m_isAuthenticating)
        return;
    // Marking the end as cancelled lets the running coroutine suppress the error that the cancel
    // produces.
    m_signInEnd = SignInEnd::cancelled;
    m_auth.cancelAuthorization();
}

void SettingsForm::saveTargetSettings() {
    // The returned task is not awaited. The coroutine finishes on its own and uses a QPointer for
    // its safety.
    saveTargetSettingsChecked();
}

QCoro::Task<> SettingsForm::saveTargetSettingsChecked() {
    QPointer<SettingsForm> self(this);
    // A copy of the input is taken, so edits made while Drive is being asked do not change what is
    // checked or saved.
    const QString target = m_targetFolderInput;
    std::optional<DriveFolderResolver::FolderCheck> problem;
    // Drive is asked only when signed in, when the input differs from the stored value, and when
    // the input looks like a folder link or bare id. Other text is saved without any check.
    if (m_auth.isAuthenticated() && target.trimmed() != m_auth.settings().getTargetFolder() &&
        (DriveFolderResolver::linkedFolderId(target.trimmed()) ||
         DriveFolderResolver::isBareFolderId(target.trimmed()))) {
        // An empty message with checking set clears the old error and shows that a check is in
        // progress.
        setTargetFolderError(QString(), true);
        try {
            const QString token = co_await m_auth.getValidAccessToken();
            if (!self)
                co_return;
            problem = co_await DriveFolderResolver::problemWithSetting(target, token);
        } catch (const TidemarkError&) {
            // Drive could not be asked now: the run asks again and stops with the reason.
        }
        if (!self)
            co_return;
    }
    // A rejected folder is not stored, but the other settings below are still saved. Only the
    // saved confirmation is withheld.
    if (problem) {
        setTargetFolderError(*problem == DriveFolderResolver::FolderCheck::notAFolder ? m_loc.folderIsNotFolder()
                                                                                      : m_loc.folderNotReachable(),
                             false);
    } else {
        setTargetFolderError(QString(), false);
        // The folder is stored as typed, not trimmed.
        m_auth.settings().setTargetFolder(target);
    }
    m_auth.settings().setCreateDateSubfolder(m_createDateSubfolderInput);
    m_auth.settings().setMinVideoSizeMB(m_minVideoSizeMBInput);
    // Untouched, a fractional limit from the command line stays as it is.
    if (m_uploadSpeedLimitInput != int(std::ceil(m_auth.settings().getUploadSpeedLimitMBps())))
        m_auth.settings().setUploadSpeedLimitMBps(m_uploadSpeedLimitInput);
    if (problem)
        co_return;
    setTargetSavedMessage(m_loc.targetSettingsSavedSuccess());
    QTimer::singleShot(m_confirmationMilliseconds, this, [this] { setTargetSavedMessage(QString()); });
}

void SettingsForm::applyCreateDateSubfolder(bool flag) {
    setCreateDateSubfolderInput(flag);
    // A toggle takes effect immediately, with no save button.
    m_auth.settings().setCreateDateSubfolder(flag);
}

void SettingsForm::applyMinVideoSize(int megabytes) {
    // Clamping to the stepper range happens before storing, so the store never receives a value
    // the stepper could not show.
    setMinVideoSizeMBInput(std::clamp(megabytes, minVideoSizeStepperMin, minVideoSizeStepperMax));
    m_auth.settings().setMinVideoSizeMB(m_minVideoSizeMBInput);
}

void SettingsForm::applyUploadSpeedLimit(int megabytesPerSecond) {
    // setUploadSpeedLimitInput clamps the value to between 0 and the maximum before it is compared
    // below.
    setUploadSpeedLimitInput(megabytesPerSecond);
    // Untouched, a fractional limit from the command line stays as it is.
    if (m_uploadSpeedLimitInput != int(std::ceil(m_auth.settings().getUploadSpeedLimitMBps())))
        m_auth.settings().setUploadSpeedLimitMBps(m_uploadSpeedLimitInput);
}

void SettingsForm::applyTargetFolder() {
    applyTargetFolderChecked();
}

QCoro::Task<> SettingsForm::applyTargetFolderChecked() {
    QPointer<SettingsForm> self(this);
    const QString target = m_targetFolderInput;
    // Leaving the folder unchanged only clears a shown error. Nothing is stored and no
    // confirmation appears.
    if (target.trimmed() == m_auth.settings().getTargetFolder().trimmed()) {
        setTargetFolderError(QString(), false);
        co_return;
    }
    std::optional<DriveFolderResolver::FolderCheck> problem;
    if (m_auth.isAuthenticated() && (DriveFolderResolver::linkedFolderId(target.trimmed()) ||
                                     DriveFolderResolver::isBareFolderId(target.trimmed()))) {
        setTargetFolderError(QString(), true);
        try {
            const QString token = co_await m_auth.getValidAccessToken();
            if (!self)
                co_return;
            problem = co_await DriveFolderResolver::problemWithSetting(target, token);
        } catch (const TidemarkError&) {
            // Drive could not be asked now: the run asks again and stops with the reason.
        }
        if (!self)
            co_return;
    }
    // On a problem the previously stored folder stays in effect.
    if (problem) {
        setTargetFolderError(*problem == DriveFolderResolver::FolderCheck::notAFolder ? m_loc.folderIsNotFolder()
                                                                                      : m_loc.folderNotReachable(),
                             false);
        co_return;
    }
    setTargetFolderError(QString(), false);
    m_auth.settings().setTargetFolder(target);
    setTargetSavedMessage(m_loc.targetSettingsSavedSuccess());
    QTimer::singleShot(m_confirmationMilliseconds, this, [this] { setTargetSavedMessage(QString()); });
}

void SettingsForm::applyCredentials() {
    // Stopping the timer first means an apply made immediately is not repeated when the debounce
    // fires later.
    m_credentialsTimer->stop();
    if (!canSaveCredentials())
        return;
    // Stored values are compared against the trimmed inputs. If they are equal, there is no save
    // and no confirmation.
    if (m_auth.getClientId().value_or(QString()) == m_clientIdInput.trimmed() &&
        m_auth.getClientSecret().value_or(QString()) == m_clientSecretInput.trimmed())
        return;
    saveCredentials();
}

void SettingsForm::applyCredentialsSoon() {
    // start restarts the interval on every call, so only the last change within 700 ms leads to a
    // save.
    m_credentialsTimer->start();
}

void SettingsForm::setTargetFolderError(const QString& message, bool checking) {
    // The error and the checking flag share one signal, so a change to either one notifies.
    if (message == m_targetFolderError && checking == m_isCheckingTargetFolder)
        return;
    m_targetFolderError = message;
    m_isCheckingTargetFolder = checking;
    Q_EMIT targetFolderErrorChanged();
}

void SettingsForm::signOut() {
    m_auth.signOut();
}

void SettingsForm::pasteClientId(const QString& clipboardText) {
    if (!clipboardText.isEmpty())
        setClientIdInput(clipboardText.trimmed());
}

void SettingsForm::pasteClientSecret(const QString& clipboardText) {
    if (!clipboardText.isEmpty())
        setClientSecretInput(clipboardText.trimmed());
}

void SettingsForm::pasteTargetFolder(const QString& clipboardText) {
    if (!clipboardText.isEmpty())
        setTargetFolderInput(clipboardText.trimmed());
}

void SettingsForm::setIsAuthenticating(bool running) {
    if (running == m_isAuthenticating)
        return;
    m_isAuthenticating = running;
    Q_EMIT isAuthenticatingChanged();
    // canSignIn depends on the busy flag, so both signals fire together.
    Q_EMIT canSignInChanged();
}

void SettingsForm::setAuthorizationUrl(const QString& url, bool browserOpened) {
    // The URL and the browserOpened flag share one signal.
    if (url == m_authorizationUrl && browserOpened == m_browserOpened)
        return;
    m_authorizationUrl = url;
    m_browserOpened = browserOpened;
    Q_EMIT authorizationUrlChanged();
}

void SettingsForm::setErrorMessage(const QString& message) {
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void SettingsForm::setSaveSuccessMessage(const QString& message) {
    if (message == m_saveSuccessMessage)
        return;
    m_saveSuccessMessage = message;
    Q_EMIT saveSuccessMessageChanged();
}

void SettingsForm::setTargetSavedMessage(const QString& message) {
    if (message == m_targetSavedMessage)
        return;
    m_targetSavedMessage = message;
    Q_EMIT targetSavedMessageChanged();
}
