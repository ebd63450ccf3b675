/*
 * Checks the symbol glyphs: every name from SymbolImages::symbolNames must have a bundled resource
 * file, render as a 32×32 pixmap in the colour given and give a tray icon, while an unknown name
 * gives null images.
 */
#include "SymbolImages.h"

#include <QFile>
#include <QImage>
#include <QTest>

class TestSymbolImages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every symbol the interface names has a glyph that loads and draws something, in the colour asked for.
    void everySymbolDraws_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : SymbolImages::symbolNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everySymbolDraws() {
        QFETCH(QString, name);
        QVERIFY(QFile::exists(SymbolImages::bundledResource(name)));
        const QImage image = SymbolImages::pixmap(name, QSize(32, 32), QColor(255, 0, 0)).toImage();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Pixels above half opacity count as painted; each must have red 255 and green 0,
                // and more than 20 of the 1024 must qualify.
                if (pixel.alpha() > 128) {
                    ++painted;
                    QCOMPARE(pixel.red(), 255);
                    QCOMPARE(pixel.green(), 0);
                }
            }
        QVERIFY2(painted > 20, qPrintable(QString::number(painted)));
        QVERIFY(!SymbolImages::trayIcon(name).isNull());
    }

    void unknownSymbolHasNoImage() {
        QVERIFY(SymbolImages::icon(QStringLiteral("no.such.symbol")).isNull());
        QVERIFY(SymbolImages::pixmap(QStringLiteral("no.such.symbol"), QSize(16, 16), Qt::black).isNull());
        QVERIFY(SymbolImages::trayIcon(QStringLiteral("no.such.symbol")).isNull());
    }
};

// QTEST_MAIN rather than the GUI-less form, because pixmaps and icons need a GUI application
// object.
QTEST_MAIN(TestSymbolImages)
#include "TestSymbolImages.moc"
