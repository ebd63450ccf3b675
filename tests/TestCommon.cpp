#include "common/AppPaths.h"
#include "common/Endpoints.h"
#include "common/ReferenceDate.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QTest>

class TestCommon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void referenceDate_data() {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<double>("seconds");
        QTest::newRow("reference") << QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC) << 0.0;
        QTest::newRow("unix epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) << -978307200.0;
        QTest::newRow("fraction") << QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 500), Qt::UTC) << 736257600.5;
    }
    void referenceDate() {
        QFETCH(QDateTime, dateTime);
        QFETCH(double, seconds);
        QCOMPARE(ReferenceDate::secondsSinceReference(dateTime), seconds);
        QCOMPARE(ReferenceDate::fromSecondsSinceReference(seconds), dateTime);
    }

    void applicationFolderFollowsXdgDataHome() {
        TestEnvironment env;
        QCOMPARE(AppPaths::applicationFolder(), env.applicationFolder());
        QVERIFY(QFileInfo(env.applicationFolder()).isDir());
    }

    void endpointsKeepPathsUnderAnOverride() {
        QCOMPARE(Endpoints::tokenUrl().toString(), QStringLiteral("https://oauth2.googleapis.com/token"));
        Endpoints::overrideBaseUrlForTesting(QUrl(QStringLiteral("http://127.0.0.1:9000")));
        QCOMPARE(Endpoints::uploadFilesUrl().toString(), QStringLiteral("http://127.0.0.1:9000/upload/drive/v3/files"));
        QCOMPARE(Endpoints::authorizationUrl().toString(), QStringLiteral("http://127.0.0.1:9000/o/oauth2/v2/auth"));
        Endpoints::overrideBaseUrlForTesting(QUrl());
        QCOMPARE(Endpoints::driveFilesUrl().toString(), QStringLiteral("https://www.googleapis.com/drive/v3/files"));
    }
};

QTEST_GUILESS_MAIN(TestCommon)
#include "TestCommon.moc"
