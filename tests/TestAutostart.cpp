#include "panel/SystemPreferences.h"
#include "platform/Autostart.h"
#include "platform/SecretStoreChoice.h"
#include "texts/LocalizationManager.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The start-at-login preference over a temporary XDG_CONFIG_HOME: the entry is written and removed, its presence is
// the state, and a desktop's own switch-off is honoured.
class TestAutostart : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    QTemporaryDir m_settings;

    QString entry() const { return m_env->root() + QStringLiteral("/config/autostart/tidemark.desktop"); }

    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void entryFollowsTheSwitch() {
        QCOMPARE(Autostart::entryPath(), entry());
        QVERIFY(!Autostart::isEnabled()); // off by default
        QVERIFY(!QFile::exists(m_env->root() + QStringLiteral("/config/autostart")));

        QVERIFY(Autostart::setEnabled(true));
        QVERIFY(Autostart::isEnabled());
        const QByteArray text = read(entry());
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        // The packaged template as it stands: the test binary is not called tidemark, so Exec keeps its name.
        QVERIFY(text.contains("\nExec=tidemark --background\n"));
        QFile packaged(QStringLiteral(TIDEMARK_SOURCE_DIR "/packaging/tidemark-autostart.desktop"));
        QVERIFY(packaged.open(QIODevice::ReadOnly));
        QCOMPARE(text, packaged.readAll());

        QVERIFY(Autostart::setEnabled(true)); // again: still one entry
        QVERIFY(Autostart::setEnabled(false));
        QVERIFY(!QFile::exists(entry()));
        QVERIFY(!Autostart::isEnabled());
        QVERIFY(Autostart::setEnabled(false)); // nothing to remove is no failure
    }

    void desktopSwitchOff_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("hidden") << QByteArray("Hidden=true");
        QTest::newRow("gnome switch") << QByteArray("X-GNOME-Autostart-enabled=false");
    }
    // A desktop's startup-applications tool switches an entry off instead of deleting it; on again rewrites it.
    void desktopSwitchOff() {
        QFETCH(QByteArray, line);
        write(entry(), "[Desktop Entry]\nType=Application\nExec=tidemark\n" + line + "\n");
        QVERIFY(!Autostart::isEnabled());
        QVERIFY(Autostart::setEnabled(true));
        QVERIFY(Autostart::isEnabled());
        QVERIFY(!read(entry()).contains(line));
    }

    void preferencesBindToTheEntry() {
        LocalizationManager loc(m_settings.filePath(QStringLiteral("settings.ini")),
                                [] { return QStringList{QStringLiteral("en")}; });
        SystemPreferences preferences(loc);
        QSignalSpy changed(&preferences, &SystemPreferences::startAtLoginChanged);
        QVERIFY(!preferences.startAtLogin());
        preferences.setStartAtLogin(true);
        QVERIFY(QFile::exists(entry()));
        QVERIFY(preferences.startAtLogin());
        QCOMPARE(changed.size(), 1);
        preferences.setStartAtLogin(false);
        QVERIFY(!QFile::exists(entry()));
        QCOMPARE(changed.size(), 2);

        // A folder that cannot be made: the switch reports the entry as it is (off), and says so.
        QVERIFY(QDir(m_env->root() + QStringLiteral("/config/autostart")).removeRecursively());
        write(m_env->root() + QStringLiteral("/config/autostart"), "a file where the folder belongs");
        preferences.setStartAtLogin(true);
        QCOMPARE(changed.size(), 3);
        QVERIFY(!preferences.startAtLogin());
    }

    void secretStorageLine() {
        LocalizationManager loc(m_settings.filePath(QStringLiteral("settings.ini")),
                                [] { return QStringList{QStringLiteral("en")}; });
        SystemPreferences preferences(loc);
        QSignalSpy changed(&preferences, &SystemPreferences::secretStorageTextChanged);
        QCOMPARE(preferences.secretStorageText(), loc.secretsInKeyring());
        write(SecretStoreChoice::insecureFilePath(), "{}");
        preferences.refresh();
        QCOMPARE(changed.size(), 1);
        QVERIFY(preferences.secretStorageText().contains(SecretStoreChoice::insecureFilePath()));
        loc.setCurrentLanguage(AppLanguage::zhHans);
        QCOMPARE(changed.size(), 2);
        QVERIFY(preferences.secretStorageText().contains(QStringLiteral("未加密")));
    }
};

QTEST_MAIN(TestAutostart)
#include "TestAutostart.moc"
