/*
 * Checks the keychain-backed secret store against a live Secret Service. First, each kind of
 * secret goes through a write, overwrite, read and remove cycle. Then AuthManager moves secrets
 * out of its JSON file into the store, and later managers read them back. Every asynchronous call
 * is driven to completion with awaitTask before the next step.
 */
#include "account/AuthManager.h"
#include "platform/QtKeychainSecretStore.h"
#include "support/AwaitTask.h"
#include "support/TestEnvironment.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>

// Runs against the real Secret Service: CTest starts it through support/run-with-keyring.sh, which sets
// TIDEMARK_KEYRING_SESSION inside a private D-Bus session with an unlocked gnome-keyring.
class TestKeychainSecretStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // This skips the whole class rather than failing it when no private keyring session is set
        // up.
        if (qEnvironmentVariableIsEmpty("TIDEMARK_KEYRING_SESSION"))
            QSKIP("needs the private keyring session of support/run-with-keyring.sh");
    }

    void storesReadsAndRemoves_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("client secret") << QStringLiteral("client_secret") << QStringLiteral("GOCSPX-a+b/c=");
        // The values mix punctuation, non-ASCII text and a newline, so the round trip is checked
        // beyond plain ASCII.
        QTest::newRow("access token") << QStringLiteral("access_token") << QStringLiteral("ya29.令牌-\n-x");
        QTest::newRow("refresh token") << QStringLiteral("refresh_token") << QStringLiteral("1//0g-refresh");
    }
    void storesReadsAndRemoves() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QtKeychainSecretStore store(QStringLiteral("Tidemark test"));
        QVERIFY(awaitTask(store.write(key, QStringLiteral("first"))));
        QVERIFY(awaitTask(store.write(key, value))); // replaces
        // read returns an optional. After removal it is empty rather than holding an empty string.
        QCOMPARE(awaitTask(store.read(key)), std::optional<QString>(value));
        QVERIFY(awaitTask(store.remove(key)));
        QCOMPARE(awaitTask(store.read(key)), std::optional<QString>());
        QVERIFY(awaitTask(store.remove(key))); // a missing item is not an error
    }

    void managerKeepsSecretsAcrossStarts() {
        TestEnvironment env;
        QDir().mkpath(env.applicationFolder());
        const QString path = env.applicationFolder() + QStringLiteral("/auth.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file starts with all four fields in plain JSON. After the first manager saves, only
        // clientId remains in it.
        file.write(R"({"clientId":"id","clientSecret":"s+/","accessToken":"a","refreshToken":"r"})");
        file.close();

        {
            // The block destroys the first manager before the file is read back, so the check sees
            // what it left behind.
            AuthManager first(std::make_shared<QtKeychainSecretStore>());
            awaitTask(first.ready());
            // flushSecrets moves the secrets into the store and rewrites auth.json without them,
            // as the next comparison shows.
            QVERIFY(awaitTask(first.flushSecrets()));
            QVERIFY(first.isAuthenticated());
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(R"({"clientId":"id"})"));
        file.close();

        // A second manager finds only clientId in the file, so the secret and both tokens checked
        // below must come from the store.
        AuthManager second(std::make_shared<QtKeychainSecretStore>());
        awaitTask(second.ready());
        QCOMPARE(second.getClientSecret(), std::optional<QString>(QStringLiteral("s+/")));
        QCOMPARE(second.config().accessToken, std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(second.config().refreshToken, std::optional<QString>(QStringLiteral("r")));
        QVERIFY(second.isAuthenticated() && second.hasClientCredentials());

        // Signing out drops the tokens but keeps the client secret, so the third start is
        // unauthenticated yet still has the secret.
        second.signOut();
        QVERIFY(awaitTask(second.flushSecrets()));
        AuthManager third(std::make_shared<QtKeychainSecretStore>());
        awaitTask(third.ready());
        QVERIFY(!third.isAuthenticated());
        QCOMPARE(third.getClientSecret(), std::optional<QString>(QStringLiteral("s+/")));
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "TestKeychainSecretStore.moc"
