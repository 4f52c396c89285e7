#include "editors/NB_Graphics.h"

#include <QDir>
#include <QImage>
#include <QTest>

class GraphicsTest : public QObject {
    Q_OBJECT
private slots:
    void paletteFollowsTheEngineTable() {
        TBaseColorTable palette = DefaultBaseColors();
        QCOMPARE(BaseColor(palette, 1), QColor(255, 0, 0));
        QCOMPARE(BaseColor(palette, 8), QColor(0, 192, 0));
        QCOMPARE(BaseColor(palette, 4), QColor(0, 0, 255));
        QCOMPARE(BaseColor(palette, 2), QColor(0, 0, 0));
        QCOMPARE(BaseColor(palette, 0), QColor(255, 0, 255));
        palette[8] = 0x00FF00FF;
        QCOMPARE(BaseColor(palette, 8), QColor(255, 0, 255));
    }

    void gradient() {
        QImage image(100, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        {
            QPainter p(&image);
            p.setPen(Qt::green);
            DrawGradient(p, image.rect(), true, {QColor(255, 255, 255), QColor(0xE3, 0xE0, 0xD9)}, 1);
            QCOMPARE(p.pen().color(), QColor(Qt::green));
            bool threw = false;
            try {
                DrawGradient(p, image.rect(), true, {Qt::white}, 0);
            } catch (const EGradientColors& e) {
                threw = QString::fromUtf8(e.what()) == "Es müssen mindestens zwei Farben angegeben werden.";
            }
            QVERIFY(threw);
        }
        QCOMPARE(image.pixelColor(0, 10), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(99, 10), QColor(0xE3, 0xE0, 0xD9));
        QVERIFY(image.pixelColor(50, 10).red() < 255 && image.pixelColor(50, 10).red() > 0xE3);
    }

    void shapes() {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            DrawTriangle(p, 4, 20, 14, 0, 14, 39, QColor(0xE8, 0xE8, 0xE8), QColor(0xAA, 0xAA, 0xAA));
            DrawEllipse(p, 20, 10, 28, 18, QColor(0, 190, 0), QColor(0, 80, 0));
            p.setBrush(QColor(0x4D, 0x4D, 0xFF));
            p.setPen(Qt::NoPen);
            DrawArrow(p, 32, 0, 58, 6, 2, 4, true);
        }
        QCOMPARE(image.pixelColor(11, 20), QColor(0xE8, 0xE8, 0xE8));
        QCOMPARE(image.pixelColor(24, 14), QColor(0, 190, 0));
        QCOMPARE(image.pixelColor(40, 3), QColor(0x4D, 0x4D, 0xFF));
        QCOMPARE(image.pixelColor(55, 1), QColor(0x4D, 0x4D, 0xFF));
        QCOMPARE(image.pixelColor(40, 6), QColor(Qt::white));
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        QVERIFY(image.scaled(image.size() * 4).save(QString(AMPLIKO_SCREENSHOT_DIR) + "/shapes.png"));
    }
};

QTEST_MAIN(GraphicsTest)
#include "GraphicsTest.moc"
