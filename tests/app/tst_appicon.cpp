/*
 * Checks that the application icon renders at 16, 32, 48 and 256 px as an opaque tile with a
 * transparent corner and light content.
 */
#include "app/common/AppIcon.h"

#include <QImage>
#include <QTest>

using namespace corvane;

class TestAppIcon : public QObject {
    Q_OBJECT

private slots:
    void appIcon_drawsTileAtEverySize_data();
    void appIcon_drawsTileAtEverySize();
};

void TestAppIcon::appIcon_drawsTileAtEverySize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 32, 48, 256})
        QTest::addRow("%d px", size) << size;
}

void TestAppIcon::appIcon_drawsTileAtEverySize()
{
    QFETCH(int, size);
    const QIcon icon = appIcon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(size, size).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    // An opaque tile with rounded corners, and the cards' white on it.
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // The point 5/16 in from the top-left corner, (5, 5) at 16 px and (80, 80) at 256 px, must be
    // light.
    QCOMPARE(image.pixelColor(size * 5 / 16, size * 5 / 16).lightness() > 200, true);
}

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
