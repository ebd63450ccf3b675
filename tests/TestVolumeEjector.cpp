/*
 * Tests VolumeEjector against fake UDisks2 objects served on a private system bus, and checks the
 * localized sentences for each eject failure. The three fakes share one Script: the object manager
 * reports a block device whose file system is mounted at the scripted path and whose drive has the
 * scripted Removable flag, while the file system and drive fakes log each call and answer with the
 * scripted D-Bus error, if any. Each eject row registers the fakes on a fresh connection,
 * optionally claims the UDisks2 service name, ejects a temporary directory, and then compares the
 * call log and the result. initTestCase must start the bus and register the D-Bus metatypes before
 * any row runs.
 */
#include "platform/VolumeEjector.h"
#include "support/PrivateBus.h"
#include "texts/LocalizationManager.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;
// These declarations let QVariant hold the maps; the qDBusRegisterMetaType calls in initTestCase
// then let them travel as a{sa{sv}} and a{oa{sa{sv}}}.
Q_DECLARE_METATYPE(Interfaces)
Q_DECLARE_METATYPE(ManagedObjects)

namespace {

// The fakes are registered at these paths, and GetManagedObjects links the block device to the
// drive through its Drive property.
const QString kBlockPath = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdz1");
const QString kDrivePath = QStringLiteral("/org/freedesktop/UDisks2/drives/Card_Reader_0001");

// How the fake answers, and what it was asked, in order.
struct Script {
    // This is the only mount point the fake reports; rows set it to the ejected directory or to a
    // different path so the lookup misses.
    QString mountedAt;
    bool removable = true;
    // A non-empty name makes Unmount reply with that error instead of plain success.
    QString unmountError; // D-Bus error name, or empty for success
    QString powerOffError;
    // The method names are logged in the order the fakes receive them and compared against the
    // row's expected list.
    QStringList calls;
};

// For example, "org.freedesktop.UDisks2.Error.DeviceBusy" becomes "fake: DeviceBusy", because
// section(-1) keeps only the text after the last dot.
QString errorMessage(const QString& name) {
    return QStringLiteral("fake: ") + name.section(QLatin1Char('.'), -1);
}

} // namespace

class FakeObjectManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
    explicit FakeObjectManager(Script* script) : m_script(script) {}

public Q_SLOTS:
    ManagedObjects GetManagedObjects() {
        m_script->calls << QStringLiteral("GetManagedObjects");
        ManagedObjects objects;
        // MountPoints is a list of byte arrays, each NUL-terminated, which is why the fake appends
        // '\0' to the UTF-8 path.
        objects.insert(QDBusObjectPath(kBlockPath),
                       {{QStringLiteral("org.freedesktop.UDisks2.Block"),
                         {{QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(kDrivePath))}}},
                        {QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                         {{QStringLiteral("MountPoints"),
                           QVariant::fromValue(QByteArrayList{m_script->mountedAt.toUtf8() + '\0'})}}}});
        // CanPowerOff is always true, so only the scripted Removable flag decides whether PowerOff
        // is expected.
        objects.insert(QDBusObjectPath(kDrivePath),
                       {{QStringLiteral("org.freedesktop.UDisks2.Drive"),
                         {{QStringLiteral("Removable"), m_script->removable}, {QStringLiteral("CanPowerOff"), true}}}});
        return objects;
    }

private:
    Script* m_script;
};

// QDBusContext supplies sendErrorReply; when no error is scripted, the void slot returns an empty
// success reply.
class FakeFilesystem : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Filesystem")
public:
    explicit FakeFilesystem(Script* script) : m_script(script) {}

public Q_SLOTS:
    void Unmount(const QVariantMap& /*options*/) {
        m_script->calls << QStringLiteral("Unmount");
        if (!m_script->unmountError.isEmpty())
            sendErrorReply(m_script->unmountError, errorMessage(m_script->unmountError));
    }

private:
    Script* m_script;
};

class FakeDrive : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Drive")
public:
    explicit FakeDrive(Script* script) : m_script(script) {}

public Q_SLOTS:
    void PowerOff(const QVariantMap& /*options*/) {
        m_script->calls << QStringLiteral("PowerOff");
        if (!m_script->powerOffError.isEmpty())
            sendErrorReply(m_script->powerOffError, errorMessage(m_script->powerOffError));
    }

private:
    Script* m_script;
};

class TestVolumeEjector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // eject() later connects to the bus address read from DBUS_SYSTEM_BUS_ADDRESS.
        m_bus = std::make_unique<PrivateBus>(PrivateBus::AlsoSystemBus::yes);
        if (!m_bus->isRunning())
            QSKIP("dbus-daemon is not available");
        // QByteArrayList must be registered for the aay MountPoints value to marshal.
        qDBusRegisterMetaType<QByteArrayList>();
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<ManagedObjects>();
    }

    // Unmount first, power-off only after it and only for a removable drive; the failures UDisks2 names.
    void eject_data() {
        QTest::addColumn<bool>("served");
        QTest::addColumn<bool>("mountedHere");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<QString>("unmountError");
        QTest::addColumn<QString>("powerOffError");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<VolumeEjector::Failure>("failure");
        QTest::addColumn<bool>("poweredOff");

        const QString busy = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");
        const QString notAuthorized = QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain");
        const QStringList all{QStringLiteral("GetManagedObjects"), QStringLiteral("Unmount"),
                              QStringLiteral("PowerOff")};
        // This keeps GetManagedObjects and Unmount, which is the log expected whenever PowerOff
        // must not be reached.
        const QStringList untilUnmount = all.mid(0, 2);
        using F = VolumeEjector::Failure;
        QTest::newRow("card reader: unmounted, then powered off")
            << true << true << true << QString() << QString() << all << F::none << true;
        QTest::newRow("fixed drive: unmounted, power stays on")
            << true << true << false << QString() << QString() << untilUnmount << F::none << false;
        QTest::newRow("busy: nothing powered off")
            << true << true << true << busy << QString() << untilUnmount << F::busy << false;
        QTest::newRow("not authorized: refused")
            << true << true << true << notAuthorized << QString() << untilUnmount << F::refused << false;
        // A failed power-off still reports Failure::none, with poweredOff false.
        QTest::newRow("power-off refused: unmounted all the same")
            << true << true << true << QString() << notAuthorized << all << F::none << false;
        QTest::newRow("no file system mounted there")
            << true << false << true << QString() << QString() << all.mid(0, 1) << F::notFound << false;
        // Without the service name nothing reaches the fakes, so the expected log is empty.
        QTest::newRow("no UDisks2") << false << true << true << QString() << QString() << QStringList()
                                    << F::unavailable << false;
    }
    void eject() {
        QFETCH(bool, served);
        QFETCH(bool, mountedHere);
        QFETCH(bool, removable);
        QFETCH(QString, unmountError);
        QFETCH(QString, powerOffError);
        QFETCH(QStringList, calls);
        QFETCH(VolumeEjector::Failure, failure);
        QFETCH(bool, poweredOff);

        QTemporaryDir card;
        // The trailing {} starts the call log empty.
        Script script{
            mountedHere ? card.path() : QStringLiteral("/media/elsewhere"), removable, unmountError, powerOffError, {}};
        FakeObjectManager manager(&script);
        FakeFilesystem filesystem(&script);
        FakeDrive drive(&script);
        // connectToBus returns an existing connection when the name is reused, so each row gets a
        // new name from m_serial.
        const QString name = QStringLiteral("fake-udisks-%1").arg(++m_serial);
        {
            // The connection stays open after this handle leaves scope, until disconnectFromBus is
            // called.
            QDBusConnection bus =
                QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")), name);
            QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/UDisks2"), &manager,
                                       QDBusConnection::ExportAllSlots));
            QVERIFY(bus.registerObject(kBlockPath, &filesystem, QDBusConnection::ExportAllSlots));
            QVERIFY(bus.registerObject(kDrivePath, &drive, QDBusConnection::ExportAllSlots));
            // When not served, the objects are exported but no one owns the well-known name, so
            // the row expects Failure::unavailable.
            if (served)
                QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.UDisks2")));
        }

        // waitFor spins an event loop until the coroutine ends, and that loop is also what lets
        // the fakes on this thread answer.
        const VolumeEjector::Result result = QCoro::waitFor(VolumeEjector::eject(card.path()));
        // Disconnecting here drops the registrations before the stack-allocated fakes are
        // destroyed.
        QDBusConnection::disconnectFromBus(name);

        QCOMPARE(script.calls, calls);
        QCOMPARE(result.failure, failure);
        QCOMPARE(result.poweredOff, poweredOff);
        // Only the refused row checks that the detail carries the fake's error message.
        if (failure == VolumeEjector::Failure::refused)
            QCOMPARE(result.detail, errorMessage(unmountError));
    }

    // Each failure has its own sentence in both languages, naming the card.
    void failureTexts_data() {
        QTest::addColumn<VolumeEjector::Failure>("failure");
        QTest::newRow("busy") << VolumeEjector::Failure::busy;
        QTest::newRow("refused") << VolumeEjector::Failure::refused;
        QTest::newRow("not found") << VolumeEjector::Failure::notFound;
        QTest::newRow("unavailable") << VolumeEjector::Failure::unavailable;
    }
    void failureTexts() {
        QFETCH(VolumeEjector::Failure, failure);
        QTemporaryDir settings;
        // The settings file sits inside a temporary directory that is removed when the test ends.
        LocalizationManager texts(settings.filePath(QStringLiteral("settings.ini")), [] { return QStringList(); });
        QStringList seen;
        for (const auto language : {AppLanguages::AppLanguage::en, AppLanguages::AppLanguage::zhHans}) {
            texts.setCurrentLanguage(language);
            const QString text = texts.ejectFailureText(failure, QStringLiteral("SD_CARD"), QStringLiteral("why"));
            QVERIFY2(text.contains(QStringLiteral("SD_CARD")), qPrintable(text));
            seen << text;
        }
        // The English and Simplified Chinese texts must differ, which shows the language switch
        // took effect.
        QVERIFY(seen[0] != seen[1]);
        // Failure::none must produce no sentence at all.
        QVERIFY(texts.ejectFailureText(VolumeEjector::Failure::none, QStringLiteral("SD_CARD"), {}).isEmpty());
    }

private:
    std::unique_ptr<PrivateBus> m_bus;
    int m_serial = 0;
};

// QTEST_GUILESS_MAIN runs the tests under QCoreApplication, which supplies the event loop that
// D-Bus and QCoro need.
QTEST_GUILESS_MAIN(TestVolumeEjector)
#include "TestVolumeEjector.moc"
