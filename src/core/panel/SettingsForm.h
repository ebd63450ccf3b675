#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

class AuthManager;
class QTimer;
class LocalizationManager;

// The state of the preferences form: what the fields hold, the sign-in started here, and the confirmations that
// clear themselves after a while. The view binds to it. Settings apply as they change (the apply actions); the
// credentials are saved once both fields hold something, shortly after the typing stopped.
class SettingsForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString clientIdInput READ clientIdInput WRITE setClientIdInput NOTIFY clientIdInputChanged)
    Q_PROPERTY(
        QString clientSecretInput READ clientSecretInput WRITE setClientSecretInput NOTIFY clientSecretInputChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
    // Empty when absent, for all three messages.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString saveSuccessMessage READ saveSuccessMessage NOTIFY saveSuccessMessageChanged)
    Q_PROPERTY(bool showSecret READ showSecret WRITE setShowSecret NOTIFY showSecretChanged)
    Q_PROPERTY(
        QString targetFolderInput READ targetFolderInput WRITE setTargetFolderInput NOTIFY targetFolderInputChanged)
    Q_PROPERTY(bool createDateSubfolderInput READ createDateSubfolderInput WRITE setCreateDateSubfolderInput NOTIFY
                   createDateSubfolderInputChanged)
    Q_PROPERTY(
        int minVideoSizeMBInput READ minVideoSizeMBInput WRITE setMinVideoSizeMBInput NOTIFY minVideoSizeMBInputChanged)
    // Whole MB/s, 0 = unlimited.
    Q_PROPERTY(int uploadSpeedLimitInput READ uploadSpeedLimitInput WRITE setUploadSpeedLimitInput NOTIFY
                   uploadSpeedLimitInputChanged)
    // The steppers' buttons: the threshold steps by 1 MB within 1-100 (a stored value outside steps into it); the
    // speed limit by 1 MB/s up to 10, then by 5 up to 50, then by 10, down to 0 (unlimited).
    Q_PROPERTY(bool canDecreaseMinVideoSize READ canDecreaseMinVideoSize NOTIFY minVideoSizeMBInputChanged)
    Q_PROPERTY(bool canIncreaseMinVideoSize READ canIncreaseMinVideoSize NOTIFY minVideoSizeMBInputChanged)
    Q_PROPERTY(bool canDecreaseUploadSpeedLimit READ canDecreaseUploadSpeedLimit NOTIFY uploadSpeedLimitInputChanged)
    Q_PROPERTY(bool canIncreaseUploadSpeedLimit READ canIncreaseUploadSpeedLimit NOTIFY uploadSpeedLimitInputChanged)
    Q_PROPERTY(QString targetSavedMessage READ targetSavedMessage NOTIFY targetSavedMessageChanged)
    // Why the target folder given as a link or ID was not saved; empty otherwise.
    Q_PROPERTY(QString targetFolderError READ targetFolderError NOTIFY targetFolderErrorChanged)
    // A save waits for Drive's answer about the folder.
    Q_PROPERTY(bool isCheckingTargetFolder READ isCheckingTargetFolder NOTIFY targetFolderErrorChanged)
    // Both credential fields hold something (blanks count).
    Q_PROPERTY(bool canSaveCredentials READ canSaveCredentials NOTIFY canSaveCredentialsChanged)
    // Sign-in can start: credentials are saved, or the fields hold some that the start saves first.
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY canSignInChanged)
    // Where the user creates a desktop OAuth client.
    Q_PROPERTY(QUrl credentialsConsoleUrl READ credentialsConsoleUrl CONSTANT)
    // The address of the sign-in waiting for the browser (empty otherwise), offered for copying; browserOpened
    // tells whether a browser was started on it.
    Q_PROPERTY(QString authorizationUrl READ authorizationUrl NOTIFY authorizationUrlChanged)
    Q_PROPERTY(bool browserOpened READ browserOpened NOTIFY authorizationUrlChanged)

public:
    static constexpr int defaultConfirmationMilliseconds = 2500;
    static constexpr int minVideoSizeStepperMin = 1;
    static constexpr int minVideoSizeStepperMax = 100;
    // A sign-in whose redirect has not come by then is given up, freeing the port.
    static constexpr int defaultSignInTimeoutMilliseconds = 5 * 60 * 1000;

    // Over the process-wide account store and texts.
    explicit SettingsForm(QObject* parent = nullptr);
    SettingsForm(AuthManager& auth, LocalizationManager& loc, QObject* parent = nullptr);

    QString clientIdInput() const { return m_clientIdInput; }
    void setClientIdInput(const QString& text);
    QString clientSecretInput() const { return m_clientSecretInput; }
    void setClientSecretInput(const QString& text);
    bool isAuthenticating() const { return m_isAuthenticating; }
    QString errorMessage() const { return m_errorMessage; }
    QString saveSuccessMessage() const { return m_saveSuccessMessage; }
    bool showSecret() const { return m_showSecret; }
    void setShowSecret(bool show);
    QString targetFolderInput() const { return m_targetFolderInput; }
    void setTargetFolderInput(const QString& text);
    bool createDateSubfolderInput() const { return m_createDateSubfolderInput; }
    void setCreateDateSubfolderInput(bool flag);
    int minVideoSizeMBInput() const { return m_minVideoSizeMBInput; }
    void setMinVideoSizeMBInput(int megabytes);
    int uploadSpeedLimitInput() const { return m_uploadSpeedLimitInput; }
    void setUploadSpeedLimitInput(int megabytesPerSecond);
    bool canDecreaseMinVideoSize() const { return m_minVideoSizeMBInput > minVideoSizeStepperMin; }
    bool canIncreaseMinVideoSize() const { return m_minVideoSizeMBInput < minVideoSizeStepperMax; }
    bool canDecreaseUploadSpeedLimit() const { return m_uploadSpeedLimitInput > 0; }
    bool canIncreaseUploadSpeedLimit() const;
    QString targetSavedMessage() const { return m_targetSavedMessage; }
    QString targetFolderError() const { return m_targetFolderError; }
    bool isCheckingTargetFolder() const { return m_isCheckingTargetFolder; }
    static QUrl credentialsConsoleUrl() {
        return QUrl(QStringLiteral("https://console.cloud.google.com/apis/credentials"));
    }
    bool canSaveCredentials() const { return !m_clientIdInput.isEmpty() && !m_clientSecretInput.isEmpty(); }
    bool canSignIn() const;
    QString authorizationUrl() const { return m_authorizationUrl; }
    bool browserOpened() const { return m_browserOpened; }

    // Fills the fields from the account store; runs each time the view is shown.
    Q_INVOKABLE void loadExistingCredentials();
    Q_INVOKABLE void saveCredentials();
    Q_INVOKABLE void triggerOAuth();
    // Gives up the sign-in started here while it waits for the browser; no error is shown for it.
    Q_INVOKABLE void cancelSignIn();
    // Saves the settings; a folder link or ID is first asked of Drive, and one Tidemark cannot reach is not saved
    // (targetFolderError says why, the other settings are saved).
    Q_INVOKABLE void saveTargetSettings();
    QCoro::Task<> saveTargetSettingsChecked();
    Q_INVOKABLE void signOut();

    // Applied as they change.
    Q_INVOKABLE void applyCreateDateSubfolder(bool flag);
    Q_INVOKABLE void applyMinVideoSize(int megabytes);
    Q_INVOKABLE void applyUploadSpeedLimit(int megabytesPerSecond);
    // The folder once its editing ended: a link or ID is asked of Drive first (targetFolderError says why one is
    // refused); an unchanged folder is not saved again.
    Q_INVOKABLE void applyTargetFolder();
    QCoro::Task<> applyTargetFolderChecked();
    // The credentials in the fields, saved when both hold something and they differ from the saved ones; at once, or
    // after a short pause in the typing.
    Q_INVOKABLE void applyCredentials();
    Q_INVOKABLE void applyCredentialsSoon();

    // One step of a stepper, up for a positive direction and down for a negative one; nothing where its button is
    // off.
    Q_INVOKABLE void stepMinVideoSize(int direction);
    Q_INVOKABLE void stepUploadSpeedLimit(int direction);

    // Paste actions: the clipboard's text, trimmed, replaces the field; no text leaves the field alone.
    Q_INVOKABLE void pasteClientId(const QString& clipboardText);
    Q_INVOKABLE void pasteClientSecret(const QString& clipboardText);
    Q_INVOKABLE void pasteTargetFolder(const QString& clipboardText);

    // How long a confirmation stays; tests shorten it.
    void setConfirmationMilliseconds(int milliseconds) { m_confirmationMilliseconds = milliseconds; }
    void setSignInTimeoutMilliseconds(int milliseconds) { m_signInTimeoutMilliseconds = milliseconds; }

Q_SIGNALS:
    void clientIdInputChanged();
    void clientSecretInputChanged();
    void isAuthenticatingChanged();
    void errorMessageChanged();
    void saveSuccessMessageChanged();
    void showSecretChanged();
    void targetFolderInputChanged();
    void createDateSubfolderInputChanged();
    void minVideoSizeMBInputChanged();
    void uploadSpeedLimitInputChanged();
    void targetSavedMessageChanged();
    void targetFolderErrorChanged();
    void canSaveCredentialsChanged();
    void authorizationUrlChanged();
    void canSignInChanged();

private:
    enum class SignInEnd { none, cancelled, timedOut };
    void setAuthorizationUrl(const QString& url, bool browserOpened);

    void setIsAuthenticating(bool running);
    void setErrorMessage(const QString& message);
    void setSaveSuccessMessage(const QString& message);
    void setTargetSavedMessage(const QString& message);
    void setTargetFolderError(const QString& message, bool checking);

    AuthManager& m_auth;
    LocalizationManager& m_loc;
    QString m_clientIdInput;
    QString m_clientSecretInput;
    bool m_isAuthenticating = false;
    QString m_errorMessage;
    QString m_saveSuccessMessage;
    bool m_showSecret = false;
    QString m_targetFolderInput;
    bool m_createDateSubfolderInput = true;
    int m_minVideoSizeMBInput = 10;
    int m_uploadSpeedLimitInput = 0;
    QString m_targetSavedMessage;
    QString m_targetFolderError;
    bool m_isCheckingTargetFolder = false;
    int m_confirmationMilliseconds = defaultConfirmationMilliseconds;
    int m_signInTimeoutMilliseconds = defaultSignInTimeoutMilliseconds;
    QTimer* m_credentialsTimer = nullptr;
    QString m_authorizationUrl;
    bool m_browserOpened = false;
    // How this form ended its own sign-in, so the resulting cancellation reads as what happened.
    SignInEnd m_signInEnd = SignInEnd::none;
};
