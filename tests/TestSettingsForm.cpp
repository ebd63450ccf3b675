/*
 * Checks a preferences form that edits an account store and shows localized texts, driving it the
 * way its page would: field setters, apply and step calls, pastes and sign-in presses. Each test
 * builds a new SettingsForm over a fresh AuthManager and LocalizationManager, made in init and
 * dropped in cleanup, so no stored value carries from one test to the next. A Drive emulator
 * started once for the class answers the sign-ins. Confirmations, delayed saves and sign-ins end
 * on timers or network replies, so those checks poll with the QTRY macros instead of reading the
 * state at once.
 */
#include "DriveEmulator.h"
#include "account/AuthError.h"
#include "account/AuthManager.h"
#include "panel/SettingsForm.h"
#include "texts/LocalizationManager.h"

#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include <memory>

// The preferences form over a real account store (secrets in memory) and real texts.
class TestSettingsForm : public QObject {
    Q_OBJECT

private:
    EmulatorFixture m_google;
    // Bound to the drive owned by m_google, which is declared just above and so is built first;
    // the reference is valid for the life of the test object.
    DriveEmulator& m_emulator = m_google.drive();
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<AuthManager> m_auth;
    std::unique_ptr<LocalizationManager> m_loc;

private Q_SLOTS:
    // The emulator is started once for every test in the class; if it fails, initTestCase fails
    // and no test runs.
    void initTestCase() { QVERIFY(m_google.start()); }

    // Runs before each test, and before each data row, so every test gets an empty store and its
    // own settings file.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_auth = std::make_unique<AuthManager>(std::make_shared<MemorySecretStore>());
        // The store is loaded before any form reads from it.
        awaitTask(m_auth->ready());
        // The settings file sits under this test's root; the lambda makes en-US the only preferred
        // language, so the expected texts do not depend on the machine's locale.
        m_loc = std::make_unique<LocalizationManager>(m_env->root() + QStringLiteral("/settings.ini"),
                                                      [] { return QStringList{QStringLiteral("en-US")}; });
    }
    // Drops the objects in reverse order of creation, so the root that holds settings.ini goes
    // last.
    void cleanup() {
        m_loc.reset();
        m_auth.reset();
        m_env.reset();
    }

    // Blanks count as filled; the store trims them away and the missing credentials show at sign-in.
    void blankCredentialsSaveAndSignInFails() {
        SettingsForm form(*m_auth, *m_loc);
        // Saving needs both fields non-empty: one filled field is not enough, but a single space
        // counts as filled.
        QVERIFY(!form.canSaveCredentials());
        form.setClientIdInput(QStringLiteral(" "));
        QVERIFY(!form.canSaveCredentials());
        form.setClientSecretInput(QStringLiteral(" "));
        QVERIFY(form.canSaveCredentials());

        form.saveCredentials();
        // The id that was saved as " " reads back as an empty string, yet the store still reports
        // credentials as present.
        QCOMPARE(m_auth->getClientId(), std::optional<QString>(QString()));
        QVERIFY(m_auth->hasClientCredentials());
        // The field keeps the raw text; only the stored copy is trimmed.
        QCOMPARE(form.clientIdInput(), QStringLiteral(" "));
        QCOMPARE(form.saveSuccessMessage(), m_loc->credentialsSavedSuccess());

        // The spy sees isAuthenticating go on when the sign-in starts and off when it fails, which
        // gives the two emissions counted below.
        QSignalSpy done(&form, &SettingsForm::isAuthenticatingChanged);
        form.triggerOAuth();
        QTRY_VERIFY(!form.isAuthenticating());
        QCOMPARE(done.count(), 2);
        // The failure shown is the localized text of the missing-credentials error, not a network
        // error.
        QCOMPARE(form.errorMessage(), AuthError(AuthError::Kind::missingClientCredentials).localizedDescription());
        QVERIFY(!m_auth->isAuthenticated());
    }

    // Each confirmation clears itself; its own timer, not a later save, decides when.
    void confirmationsClearThemselves() {
        SettingsForm form(*m_auth, *m_loc);
        // A 50 ms confirmation time lets QTRY_VERIFY, which polls for a few seconds, see each
        // message clear.
        form.setConfirmationMilliseconds(50);
        // The padded path is stored trimmed as "Trips/2026".
        form.setTargetFolderInput(QStringLiteral("  Trips/2026  "));
        form.setCreateDateSubfolderInput(false);
        form.setMinVideoSizeMBInput(25);
        form.saveTargetSettings();
        QCOMPARE(form.targetSavedMessage(), m_loc->targetSettingsSavedSuccess());
        QCOMPARE(m_auth->settings().getTargetFolder(), QStringLiteral("Trips/2026"));
        QCOMPARE(m_auth->settings().getCreateDateSubfolder(), false);
        QCOMPARE(m_auth->settings().getMinVideoSizeMB(), 25);
        QTRY_VERIFY(form.targetSavedMessage().isEmpty());

        form.setClientIdInput(QStringLiteral("id"));
        form.setClientSecretInput(QStringLiteral("secret"));
        // This save comes after the folder confirmation has already cleared, so the message that
        // shows and then clears below belongs to the credentials confirmation alone.
        form.saveCredentials();
        QVERIFY(!form.saveSuccessMessage().isEmpty());
        QTRY_VERIFY(form.saveSuccessMessage().isEmpty());
    }

    // Preferences apply as they change, with no save step: each setting at once, the folder once its editing ended
    // (unchanged, it is not saved again), the credentials shortly after the typing stopped; "Sign in" is on as soon
    // as both fields hold something, and starting it saves what they hold.
    void settingsApplyAtOnce() {
        SettingsForm form(*m_auth, *m_loc);
        form.setConfirmationMilliseconds(50);
        // Fills the fields from the store; with no credentials saved yet, both stay empty.
        form.loadExistingCredentials();
        form.applyCreateDateSubfolder(false);
        QCOMPARE(m_auth->settings().getCreateDateSubfolder(), false);
        form.applyMinVideoSize(25);
        QCOMPARE(m_auth->settings().getMinVideoSizeMB(), 25);
        // The threshold range tops out at 100, so 500 becomes 100 in both the field and the store.
        form.applyMinVideoSize(500); // typed beyond the range: kept within it
        QCOMPARE(form.minVideoSizeMBInput(), 100);
        QCOMPARE(m_auth->settings().getMinVideoSizeMB(), 100);
        // One step up from unlimited (0) gives 1, which is stored as 1.0 MBps.
        form.stepUploadSpeedLimit(1);
        form.applyUploadSpeedLimit(form.uploadSpeedLimitInput());
        QCOMPARE(m_auth->settings().getUploadSpeedLimitMBps(), 1.0);

        QSignalSpy folderSaved(&form, &SettingsForm::targetSavedMessageChanged);
        // The folder still holds the value it loaded with, so applying it changes nothing and
        // emits no confirmation.
        form.applyTargetFolder();
        QVERIFY(folderSaved.isEmpty());
        // The trailing space is trimmed when this value is applied, so "Trips" is stored.
        form.setTargetFolderInput(QStringLiteral("Trips "));
        form.applyTargetFolder();
        QCOMPARE(m_auth->settings().getTargetFolder(), QStringLiteral("Trips"));
        QCOMPARE(form.targetSavedMessage(), m_loc->targetSettingsSavedSuccess());

        QVERIFY(!form.canSignIn());
        QSignalSpy canSignIn(&form, &SettingsForm::canSignInChanged);
        form.setClientIdInput(QStringLiteral("cid"));
        form.setClientSecretInput(QStringLiteral("csecret"));
        // Only schedules the save: canSignIn follows the fields at once, while the store stays
        // empty until the pause runs out.
        form.applyCredentialsSoon();
        QVERIFY(form.canSignIn());
        QVERIFY(!canSignIn.isEmpty());
        QVERIFY(!m_auth->hasClientCredentials());
        QTRY_VERIFY(m_auth->hasClientCredentials());
        QCOMPARE(m_auth->getClientSecret(), std::optional<QString>(QStringLiteral("csecret")));
        form.setClientSecretInput(QStringLiteral("changed"));
        form.applyCredentialsSoon();
        // A save still pending from applyCredentialsSoon is written at once, so the sign-in starts
        // with "changed" and not with the older secret.
        form.triggerOAuth(); // saves at once, without waiting for the pause
        QCOMPARE(m_auth->getClientSecret(), std::optional<QString>(QStringLiteral("changed")));
        // Sign in stays off while a sign-in runs and comes back on after it ends.
        QVERIFY(!form.canSignIn());
        form.cancelSignIn();
        QTRY_VERIFY(!form.isAuthenticating());
        QVERIFY(form.canSignIn());
    }

    // Loading shows what the store holds: a blank folder as the default, a threshold beyond the stepper as read.
    void loadShowsStoredValues() {
        // These values are stored before the form exists, so the later checks can only pass if
        // loadExistingCredentials read them.
        m_auth->saveClientCredentials(QStringLiteral("cid"), QStringLiteral("csecret"));
        m_auth->settings().setTargetFolder(QStringLiteral("   "));
        m_auth->settings().setMinVideoSizeMB(250);
        m_auth->settings().setCreateDateSubfolder(false);
        SettingsForm form(*m_auth, *m_loc);
        form.loadExistingCredentials();
        QCOMPARE(form.clientIdInput(), QStringLiteral("cid"));
        QCOMPARE(form.clientSecretInput(), QStringLiteral("csecret"));
        // A folder stored as blanks loads as "DJI_Media".
        QCOMPARE(form.targetFolderInput(), QStringLiteral("DJI_Media"));
        // 250 lies above the stepper's ceiling of 100 and is shown as stored, not clamped.
        QCOMPARE(form.minVideoSizeMBInput(), 250);
        QCOMPARE(form.createDateSubfolderInput(), false);
    }

    // A pasted text is trimmed before it replaces the field; a null QString leaves the typed text
    // in place.
    void paste_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing line break") << QStringLiteral("GOCSPX-abc\n") << QStringLiteral("GOCSPX-abc");
        QTest::newRow("spaces around") << QStringLiteral("  folder id  ") << QStringLiteral("folder id");
        QTest::newRow("no text keeps the field") << QString() << QStringLiteral("typed");
    }
    // The same clipboard goes into all three fields, so each paste method is held to the same
    // trimming rule.
    void paste() {
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        SettingsForm form(*m_auth, *m_loc);
        form.setClientIdInput(QStringLiteral("typed"));
        form.setClientSecretInput(QStringLiteral("typed"));
        form.setTargetFolderInput(QStringLiteral("typed"));
        form.pasteClientId(clipboard);
        form.pasteClientSecret(clipboard);
        form.pasteTargetFolder(clipboard);
        QCOMPARE(form.clientIdInput(), expected);
        QCOMPARE(form.clientSecretInput(), expected);
        QCOMPARE(form.targetFolderInput(), expected);
    }

    // One press of a stepper's button; a button that is off (canStep false) changes nothing.
    void stepping_data() {
        QTest::addColumn<bool>("speedLimit");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("canStep");
        QTest::addColumn<int>("expected");
        QTest::newRow("threshold up") << false << 10 << 1 << true << 11;
        QTest::newRow("threshold down") << false << 10 << -1 << true << 9;
        QTest::newRow("threshold at its floor") << false << 1 << -1 << false << 1;
        QTest::newRow("threshold at its ceiling") << false << 100 << 1 << false << 100;
        // A stored threshold outside 1..100 steps to the nearest bound: 250 down gives 100, and 0
        // up gives 1.
        QTest::newRow("stored threshold above the range steps into it") << false << 250 << -1 << true << 100;
        QTest::newRow("stored threshold below the range steps into it") << false << 0 << 1 << true << 1;
        QTest::newRow("limit from unlimited") << true << 0 << 1 << true << 1;
        QTest::newRow("limit down to unlimited") << true << 1 << -1 << true << 0;
        QTest::newRow("unlimited goes no lower") << true << 0 << -1 << false << 0;
        // The limit steps in bands: by 1 below 10, by 5 from 10 up to 50, and by 10 above that. A
        // step down uses the band below the value, so 10 goes to 9 and 50 goes to 45.
        QTest::newRow("limit by 1 below 10") << true << 9 << 1 << true << 10;
        QTest::newRow("limit by 5 from 10") << true << 10 << 1 << true << 15;
        QTest::newRow("limit down by 1 to 10") << true << 10 << -1 << true << 9;
        QTest::newRow("limit down by 5 above 10") << true << 15 << -1 << true << 10;
        QTest::newRow("limit by 10 from 50") << true << 50 << 1 << true << 60;
        QTest::newRow("limit down by 5 to 50") << true << 50 << -1 << true << 45;
        QTest::newRow("limit down by 10 above 50") << true << 60 << -1 << true << 50;
        // 9995 plus 5 lands on the ceiling of 10000 and stops there; at 10000 the up button is
        // off.
        QTest::newRow("limit stops at its ceiling") << true << 9995 << 1 << true << 10000;
        QTest::newRow("limit at its ceiling") << true << 10000 << 1 << false << 10000;
    }
    void stepping() {
        QFETCH(bool, speedLimit);
        QFETCH(int, start);
        QFETCH(int, direction);
        QFETCH(bool, canStep);
        QFETCH(int, expected);
        SettingsForm form(*m_auth, *m_loc);
        // Reads the button state for the direction about to be pressed, then presses it once.
        if (speedLimit) {
            form.setUploadSpeedLimitInput(start);
            QCOMPARE(direction < 0 ? form.canDecreaseUploadSpeedLimit() : form.canIncreaseUploadSpeedLimit(), canStep);
            form.stepUploadSpeedLimit(direction);
            QCOMPARE(form.uploadSpeedLimitInput(), expected);
        } else {
            form.setMinVideoSizeMBInput(start);
            QCOMPARE(direction < 0 ? form.canDecreaseMinVideoSize() : form.canIncreaseMinVideoSize(), canStep);
            form.stepMinVideoSize(direction);
            QCOMPARE(form.minVideoSizeMBInput(), expected);
        }
    }

    // Signing out forgets the account, never what the user typed.
    void signOutKeepsFields() {
        SettingsForm form(*m_auth, *m_loc);
        form.setClientIdInput(QStringLiteral("cid"));
        form.setClientSecretInput(QStringLiteral("cs"));
        form.saveCredentials();
        // Forgets the account only: the typed id stays in the field and the client credentials
        // stay in the store.
        form.signOut();
        QVERIFY(!m_auth->isAuthenticated());
        QCOMPARE(form.clientIdInput(), QStringLiteral("cid"));
        QVERIFY(m_auth->hasClientCredentials());
    }

    // A sign-in from the form while it waits for the browser on 127.0.0.1:8085: the address stays on offer (the
    // only way on when no browser started), and every way it ends frees the port, the button and stores no token.
    void signInWaitingForTheBrowser_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("browserStarts");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedIn");
        // The data rows need no running test: error holds a placeholder that the test swaps for
        // localized text, and signedIn says whether tokens must be stored at the end.
        QTest::newRow("no browser, address opened by hand") << QStringLiteral("pasted") << false << QString() << true;
        QTest::newRow("cancelled by the user") << QStringLiteral("cancel") << true << QString() << false;
        QTest::newRow("redirect never comes")
            << QStringLiteral("timeout") << true << QStringLiteral("timeout") << false;
        QTest::newRow("port held by another program: another port, then cancelled")
            << QStringLiteral("port") << true << QString() << false;
    }
    void signInWaitingForTheBrowser() {
        QFETCH(QString, situation);
        QFETCH(bool, browserStarts);
        QFETCH(QString, error);
        QFETCH(bool, signedIn);
        // m_loc exists only between init and cleanup, so the text of the timeout message is looked
        // up here and not in the data row.
        if (error == QLatin1String("timeout"))
            error = m_loc->signInTimedOut();

        // The emulator's own client pair, so its token endpoint accepts the exchange.
        m_auth->saveClientCredentials(DriveEmulator::defaultClientId(), DriveEmulator::defaultClientSecret());
        int browsersStarted = 0;
        if (browserStarts)
            m_auth->setBrowserOpener([&browsersStarted](const QUrl&) { return ++browsersStarted > 0; });
        QTcpServer otherProgram;
        // Taking the callback port before the press makes the sign-in listen on another port.
        if (situation == QLatin1String("port"))
            QVERIFY(otherProgram.listen(QHostAddress::LocalHost, AuthManager::callbackPort));
        SettingsForm form(*m_auth, *m_loc);
        // Only the timeout row gets a timer short enough to fire; in every other row the sign-in
        // ends by a reply or a cancel.
        form.setSignInTimeoutMilliseconds(situation == QLatin1String("timeout") ? 300 : 60000);

        form.triggerOAuth();
        {
            QVERIFY(form.isAuthenticating());
            // The address appears once the sign-in is listening, so the check polls for it.
            QTRY_VERIFY(!form.authorizationUrl().isEmpty());
            QCOMPARE(form.browserOpened(), browserStarts);
            QVERIFY(form.authorizationUrl().startsWith(m_emulator.baseUrl().toString()));
            form.triggerOAuth(); // a second press while one waits changes nothing
            // The second press did not start another browser: the count stays at 1, or at 0 with
            // no opener.
            QCOMPARE(browsersStarted, browserStarts ? 1 : 0);
        }
        if (situation == QLatin1String("pasted")) {
            QNetworkAccessManager browser;
            // Fetching the address plays the user who opens it by hand; the test then waits only
            // for the reply to finish.
            std::unique_ptr<QNetworkReply> page(browser.get(QNetworkRequest(QUrl(form.authorizationUrl()))));
            QTRY_VERIFY(page->isFinished());
        }
        if (situation == QLatin1String("port")) {
            // Reads redirect_uri out of the authorization address, fully decoded, to learn which
            // port the sign-in listens on.
            const QUrl redirect(QUrlQuery(QUrl(form.authorizationUrl()))
                                    .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            QVERIFY(redirect.port() > 0 && redirect.port() != AuthManager::callbackPort);
        }
        if (situation == QLatin1String("cancel") || situation == QLatin1String("port"))
            form.cancelSignIn();

        // The long limit covers the timeout row and the emulator's round trips; every row must end
        // with the button free.
        QTRY_VERIFY_WITH_TIMEOUT(!form.isAuthenticating(), 20000);
        QCOMPARE(form.errorMessage(), error);
        QVERIFY(form.authorizationUrl().isEmpty());
        QCOMPARE(m_auth->isAuthenticated(), signedIn);
        // Tokens are stored only when the sign-in completed; a cancel or a timeout leaves both
        // empty.
        QCOMPARE(m_auth->config().refreshToken.has_value(), signedIn);
        QCOMPARE(m_auth->config().accessToken.has_value(), signedIn);
        otherProgram.close();
        QTcpServer next;
        // With the blocking listener closed, listening on the port again proves that the sign-in
        // let go of its own listener.
        QVERIFY2(next.listen(QHostAddress::LocalHost, AuthManager::callbackPort), "the sign-in kept the port");
    }
};

QTEST_GUILESS_MAIN(TestSettingsForm)
#include "TestSettingsForm.moc"
