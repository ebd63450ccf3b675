/*
 * Table-driven checks of PopupPlacement::popupPosition: each row gives an icon rectangle and a
 * screen's available area, and the single test compares the returned top-left corner of a 440 by
 * 645 popup with the expected point.
 */
#include "PopupPlacement.h"

#include <QTest>

class TestPopupPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void popupPosition_data() {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QRect>("screen"); // available area
        QTest::addColumn<QPoint>("expected");

        const QRect topBarScreen(0, 27, 1920, 1053);
        // Centred on the icon, 900 + 12 - 220 = 692, and 4 below the area's top, 27 + 4 = 31.
        QTest::newRow("top bar, centred under the icon") << QRect(900, 0, 24, 24) << topBarScreen << QPoint(692, 31);
        // Held 4 inside the right edge: 1920 - 440 - 4 = 1476.
        QTest::newRow("top bar, right edge") << QRect(1890, 0, 24, 24) << topBarScreen << QPoint(1476, 31);
        QTest::newRow("top bar, left edge") << QRect(4, 0, 24, 24) << topBarScreen << QPoint(4, 31);
        // Opens above the panel: 1053 - 645 - 4 = 404.
        QTest::newRow("bottom panel opens upwards")
            << QRect(1880, 1056, 24, 24) << QRect(0, 0, 1920, 1053) << QPoint(1476, 404);
        QTest::newRow("vertical panel on the left")
            << QRect(12, 500, 24, 24) << QRect(48, 0, 1872, 1080) << QPoint(52, 431);
        // Hosts that give no icon geometry: the click's position stands for the icon.
        QTest::newRow("click on a bottom panel") << QRect(200, 1015, 1, 1) << QRect(0, 0, 1440, 1024) << QPoint(4, 366);
        QTest::newRow("click on a right-hand panel")
            << QRect(1900, 500, 1, 1) << QRect(0, 0, 1872, 1080) << QPoint(1428, 431);
        QTest::newRow("second screen") << QRect(2500, 0, 24, 24) << QRect(1920, 27, 1280, 997) << QPoint(2292, 31);
        // A null rectangle and a zero-size one both expect the same top-right corner.
        QTest::newRow("no geometry: top-right corner") << QRect() << topBarScreen << QPoint(1476, 31);
        QTest::newRow("zero-size geometry: top-right corner") << QRect(0, 0, 0, 0) << topBarScreen << QPoint(1476, 31);
        // The popup is wider and taller than the area, so both coordinates stop at the 4 margin.
        QTest::newRow("screen smaller than the popup: top-left corner")
            << QRect(380, 0, 20, 20) << QRect(0, 0, 400, 600) << QPoint(4, 4);
    }
    void popupPosition() {
        QFETCH(QRect, icon);
        QFETCH(QRect, screen);
        QFETCH(QPoint, expected);
        QCOMPARE(PopupPlacement::popupPosition(icon, screen, QSize(440, 645)), expected);
    }
};

QTEST_GUILESS_MAIN(TestPopupPlacement)
#include "TestPopupPlacement.moc"
