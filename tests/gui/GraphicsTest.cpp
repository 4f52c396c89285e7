#include "widgets/NB_Graphics.h"
#include "widgets/NB_Icons.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <cmath>

using namespace ampliko;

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

    // The picture is the one of lines stroked one pixel apart, pixel for pixel, in either
    // direction and with several colour segments; at scale 1.5 it covers its rectangle whole.
    void gradientPixelsAsStrokedLines() {
        const std::vector<QColor> colours{QColor(10, 200, 30), QColor(250, 5, 90), QColor(0, 0, 0), QColor(255, 255, 255)};
        for (bool horizontal : {true, false})
            for (int high : {1, 3})
                for (qreal scale : {1.0, 1.5}) {
                    const QRect rect(3, 2, 97, 41);
                    QImage filled(120, 60, QImage::Format_RGB32), stroked = filled.copy();
                    filled.fill(Qt::red);
                    stroked.fill(Qt::red);
                    {
                        QPainter p(&filled);
                        p.scale(scale, scale);
                        DrawGradient(p, rect, horizontal, colours, high);
                    }
                    QPainter p(&stroked);
                    p.scale(scale, scale);
                    const int L = horizontal ? rect.width() : rect.height();
                    const int seg = static_cast<int>(std::nearbyint(static_cast<double>(L) / high));
                    for (int k = 0; k < high; ++k) {
                        const int len = k == high - 1 ? L - k * seg - 1 : seg;
                        for (int t = 0; t <= len; ++t) {
                            auto mix = [&](int a, int b) {
                                return len > 0 ? static_cast<int>(a + (b - a) * static_cast<double>(t) / len) : a;
                            };
                            const QColor& a = colours[static_cast<size_t>(k)];
                            const QColor& b = colours[static_cast<size_t>(k) + 1];
                            p.setPen(QPen(QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())), 1));
                            const int o = k * seg + t;
                            if (horizontal)
                                p.drawLine(rect.left() + o, rect.top(), rect.left() + o, rect.bottom());
                            else
                                p.drawLine(rect.left(), rect.top() + o, rect.right(), rect.top() + o);
                        }
                    }
                    p.end();
                    if (scale == 1.0) {
                        QCOMPARE(filled, stroked);
                    } else {
                        // Scaled, strips meet without the gaps and overlaps of wide lines.
                        for (int y = 4; y < filled.height(); ++y)
                            for (int x = 5; x < filled.width(); ++x) QVERIFY(filled.pixelColor(x, y) != QColor(Qt::red));
                    }
                }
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

    // Every icon is a drawing compiled into the program: a missing or broken one renders empty,
    // and two navigator images that look alike would hide a sample's state.
    void iconsAreDrawnAndDistinct() {
        std::vector<QPixmap> images = NavigatorImages();
        QCOMPARE(images.size(), size_t(11));
        for (int g = 0; g < kGlyphCount; ++g) images.push_back(Glyph(static_cast<TGlyph>(g), 32).pixmap(32, 32));
        images.push_back(ApplicationIcon().pixmap(64, 64));
        QImage sheet(68 * static_cast<int>(images.size()), 72, QImage::Format_ARGB32);
        sheet.fill(QColor(255, 251, 240));
        QPainter p(&sheet);
        for (size_t i = 0; i < images.size(); ++i) {
            const QImage image = images[i].toImage();
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
            QVERIFY2(opaque > image.width(), qPrintable(QString("icon %1 is empty").arg(i)));
            for (size_t j = 0; j < std::min<size_t>(i, 11); ++j)
                QVERIFY2(i >= 11 || image != images[j].toImage(),
                         qPrintable(QString("icons %1 and %2 look alike").arg(j).arg(i)));
            p.drawPixmap(QPoint(68 * static_cast<int>(i) + 4, 4), images[i]);
        }
        p.end();
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        QVERIFY(sheet.scaled(sheet.size() * 2).save(QString(AMPLIKO_SCREENSHOT_DIR) + "/icons.png"));
    }
};

QTEST_MAIN(GraphicsTest)
#include "GraphicsTest.moc"
