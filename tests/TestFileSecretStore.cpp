/*
 * Each test gets a fresh TestEnvironment from init and drops it in cleanup, so every case starts
 * from an empty application folder. Two FileSecretStore objects on the same path stand in for two
 * processes sharing one file. Writes, removals and reads go through awaitTask, and each write is
 * followed by a check of the file's mode bits. The last case runs SecretStoreChoice's switch with
 * no session bus and then expects SecretStoreChoice::open to return a file store.
 */
#include "platform/FileSecretStore.h"
#include "platform/SecretStoreChoice.h"

#include "support/AwaitTask.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

// The owner-only secrets file of a keyring-less station: what goes in comes out, nothing else is disturbed, the
// mode stays 0600, and an unreadable file is kept aside rather than overwritten.
class TestFileSecretStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

    // A file that cannot be opened reads as an empty array, so "missing" and "empty" compare the
    // same here.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // Permissions are set after closing, so the mode given replaces whatever the open left on
        // a new file.
        QVERIFY(file.setPermissions(permissions));
    }

    // The file's mode bits, without Qt's bits for the current user.
    static QFileDevice::Permissions ownerGroupOther(const QString& path) {
        // Example: a 0600 file owned by the test user reports ReadOwner, WriteOwner, ReadUser and
        // WriteUser; the mask leaves ReadOwner and WriteOwner.
        return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    }

private Q_SLOTS:
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        // The store writes into this folder, so it must exist before any test runs.
        QVERIFY(QDir().mkpath(m_env->applicationFolder()));
    }
    void cleanup() { m_env.reset(); }

    void itemsRoundTrip() {
        const QString path = SecretStoreChoice::insecureFilePath();
        QCOMPARE(path, m_env->applicationFolder() + QStringLiteral("/secrets.json"));
        // Opening a FileSecretStore on the path does not by itself count as having switched to the
        // file.
        QVERIFY(!SecretStoreChoice::usesInsecureFile());
        FileSecretStore store(path);
        // An absent item reads as nullopt, not as an empty string.
        QCOMPARE(awaitTask(store.read(QStringLiteral("client_secret"))), std::nullopt);

        // The quote and newline check that the value is escaped and unescaped on its way through
        // the file.
        QVERIFY(awaitTask(store.write(QStringLiteral("client_secret"), QStringLiteral("s3cr\"et\n"))));
        QVERIFY(awaitTask(store.write(QStringLiteral("refresh_token"), QStringLiteral("r1"))));
        QCOMPARE(ownerGroupOther(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Another process's store sees the same items.
        FileSecretStore other(path);
        QCOMPARE(awaitTask(other.read(QStringLiteral("client_secret"))), QStringLiteral("s3cr\"et\n"));
        QVERIFY(awaitTask(other.remove(QStringLiteral("refresh_token"))));
        // Removing an item that was never stored still reports success.
        QVERIFY(awaitTask(other.remove(QStringLiteral("never_there"))));
        QCOMPARE(awaitTask(store.read(QStringLiteral("refresh_token"))), std::nullopt);
        QCOMPARE(awaitTask(store.read(QStringLiteral("client_secret"))), QStringLiteral("s3cr\"et\n"));
        // Any lock taken for these writes is gone once they finish.
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }

    void widerModeIsNarrowed() {
        const QString path = SecretStoreChoice::insecureFilePath();
        // Other users may read the file before the write; the write must take that away.
        write(path, "{}", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        FileSecretStore store(path);
        QVERIFY(awaitTask(store.write(QStringLiteral("access_token"), QStringLiteral("a1"))));
        QCOMPARE(ownerGroupOther(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void unreadableFileIsKeptAside() {
        const QString path = SecretStoreChoice::insecureFilePath();
        write(path, "not json", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        FileSecretStore store(path);
        // Content that cannot be parsed reads as absent, without a failure.
        QCOMPARE(awaitTask(store.read(QStringLiteral("client_secret"))), std::nullopt);
        QVERIFY(awaitTask(store.write(QStringLiteral("client_secret"), QStringLiteral("s"))));
        const QStringList aside =
            QDir(m_env->applicationFolder()).entryList({QStringLiteral("secrets.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The set-aside copy holds the original bytes unchanged.
        QCOMPARE(read(m_env->applicationFolder() + QLatin1Char('/') + aside.first()), QByteArray("not json"));
        QCOMPARE(awaitTask(store.read(QStringLiteral("client_secret"))), QStringLiteral("s"));
    }

    // Without a session bus no keyring answers: the switch makes an empty file, and the file is then the store.
    void switchWithoutKeyring() {
        // Saved so the variable can be restored once the switch has run without it.
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY(!awaitTask(SecretStoreChoice::keyringAnswers()));
        QVERIFY(awaitTask(SecretStoreChoice::switchToInsecureFile({QStringLiteral("client_secret")})));
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QVERIFY(SecretStoreChoice::usesInsecureFile());
        // The switch writes an empty JSON object, so the file parses as a store from the start.
        QCOMPARE(read(SecretStoreChoice::insecureFilePath()), QByteArray("{}"));
        std::shared_ptr<SecretStore> store = SecretStoreChoice::open();
        QVERIFY(dynamic_cast<FileSecretStore*>(store.get()));
        // A second switch keeps what the file holds.
        QVERIFY(awaitTask(store->write(QStringLiteral("client_secret"), QStringLiteral("kept"))));
        // The switch is run a second time on a file that already holds an item.
        QVERIFY(awaitTask(SecretStoreChoice::switchToInsecureFile({QStringLiteral("client_secret")})));
        QCOMPARE(awaitTask(store->read(QStringLiteral("client_secret"))), QStringLiteral("kept"));
    }
};

QTEST_MAIN(TestFileSecretStore)
#include "TestFileSecretStore.moc"
