/*
 * Draws gradients, shapes and icons into off-screen images and compares chosen pixels with colours
 * known beforehand. Images start in a colour the drawing does not use, so untouched pixels can be
 * told from painted ones. Painters are closed before the finished picture is examined or saved.
 * The icon test instead counts solid pixels and compares pictures with one another, as no fixed
 * colours are expected of them.
 */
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
    // Colours are looked up by base code, and code 0, no base, gives magenta.
    void paletteFollowsTheEngineTable() {
        TBaseColorTable palette = DefaultBaseColors();
        QCOMPARE(BaseColor(palette, 1), QColor(255, 0, 0));
        QCOMPARE(BaseColor(palette, 8), QColor(0, 192, 0));
        QCOMPARE(BaseColor(palette, 4), QColor(0, 0, 255));
        QCOMPARE(BaseColor(palette, 2), QColor(0, 0, 0));
        QCOMPARE(BaseColor(palette, 0), QColor(255, 0, 255));
        // Changing the table has to show in the next lookup. This value reads the same with red
        // and blue swapped, so it says nothing about the byte order.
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
            // The gradient must hand the painter back with the caller's pen, which is why an
            // unusual green is set beforehand.
            QCOMPARE(p.pen().color(), QColor(Qt::green));
            bool threw = false;
            try {
                // One colour makes no gradient, so the call has to throw. The flag is tested after
                // the block, so a call that returns normally fails too.
                DrawGradient(p, image.rect(), true, {Qt::white}, 0);
            } catch (const EGradientColors& e) {
                threw = QString::fromUtf8(e.what()) == "Es müssen mindestens zwei Farben angegeben werden.";
            }
            QVERIFY(threw);
        }
        QCOMPARE(image.pixelColor(0, 10), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(99, 10), QColor(0xE3, 0xE0, 0xD9));
        // The ends are exact; in the middle a red between 255 and 227 shows that the colours blend
        // and do not jump.
        QVERIFY(image.pixelColor(50, 10).red() < 255 && image.pixelColor(50, 10).red() > 0xE3);
    }

    // Colours at fixed places, worked by hand: each segment of the rectangle's length runs from
    // its colour to the next, a pixel t of a segment of n + 1 pixels taking a + (b - a) * t / n
    // (truncated); nothing is drawn outside the rectangle. At scale 1.5 it covers its
    // rectangle whole, without the gaps and overlaps of wide lines.
    void gradientColoursAtFixedPlaces() {
        // With one segment the first two colours are used, with three all four. Worked example: x
        // 51 is pixel 48 of a segment with n = 96, so red is 10 + 240 * 48 / 96 = 130, green 102.5
        // cut to 102 and blue 60.
        const std::vector<QColor> colours{QColor(10, 200, 30), QColor(250, 5, 90), QColor(0, 0, 0), QColor(255, 255, 255)};
        const QRect rect(3, 2, 97, 41);
        struct TPlace {
            bool Horizontal;
            int High, At; // segments; the x (horizontal) or y (vertical) looked at
            QColor Expected;
        };
        const QColor red(Qt::red);
        // The vertical colours are reached at y 2, 16, 30 and 42, so y 36 is halfway through the
        // last segment: 255 * 6 / 12 = 127.5, cut to 127. The red places lie one pixel outside the
        // rectangle.
        const TPlace places[] = {
            {true, 1, 3, QColor(10, 200, 30)},
            {true, 1, 51, QColor(130, 102, 60)},
            {true, 1, 99, QColor(250, 5, 90)},
            {true, 1, 2, red},
            {true, 1, 100, red},
            {false, 3, 2, QColor(10, 200, 30)},
            {false, 3, 9, QColor(130, 102, 60)},
            {false, 3, 16, QColor(250, 5, 90)},
            {false, 3, 30, QColor(0, 0, 0)},
            {false, 3, 36, QColor(127, 127, 127)},
            {false, 3, 42, QColor(255, 255, 255)},
            {false, 3, 43, red},
        };
        for (const TPlace& place : places) {
            QImage image(120, 60, QImage::Format_RGB32);
            image.fill(Qt::red);
            {
                QPainter p(&image);
                DrawGradient(p, rect, place.Horizontal, colours, place.High);
            }
            // The other coordinate is well inside the rectangle, which covers x 3 to 99 and y 2 to
            // 42.
            const QPoint at = place.Horizontal ? QPoint(place.At, 20) : QPoint(50, place.At);
            QVERIFY2(image.pixelColor(at) == place.Expected,
                     qPrintable(QString("%1 %2: %3").arg(place.Horizontal).arg(place.At).arg(image.pixelColor(at).name())));
        }
        for (bool horizontal : {true, false}) {
            QImage scaled(200, 100, QImage::Format_RGB32);
            scaled.fill(Qt::red);
            {
                QPainter p(&scaled);
                p.scale(1.5, 1.5);
                DrawGradient(p, rect, horizontal, colours, 3);
            }
            // At 1.5 the rectangle reaches from x 4.5 to 150 and from y 3 to 64.5. The loops stay
            // inside these edges, where a pixel may be half covered; red within them would be a
            // gap.
            for (int y = 4; y < 63; ++y)
                for (int x = 5; x < 149; ++x) QVERIFY(scaled.pixelColor(x, y) != QColor(Qt::red));
        }
    }

    void shapes() {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            DrawTriangle(p, 4, 20, 14, 0, 14, 39, QColor(0xE8, 0xE8, 0xE8), QColor(0xAA, 0xAA, 0xAA));
            DrawEllipse(p, 20, 10, 28, 18, QColor(0, 190, 0), QColor(0, 80, 0));
            // The triangle and the ellipse are given their colours, whereas the arrow is filled
            // with the painter's own brush and pen, so these are set first.
            p.setBrush(QColor(0x4D, 0x4D, 0xFF));
            p.setPen(Qt::NoPen);
            DrawArrow(p, 32, 0, 58, 6, 2, 4, true);
        }
        QCOMPARE(image.pixelColor(11, 20), QColor(0xE8, 0xE8, 0xE8));
        QCOMPARE(image.pixelColor(24, 14), QColor(0, 190, 0));
        QCOMPARE(image.pixelColor(40, 3), QColor(0x4D, 0x4D, 0xFF));
        QCOMPARE(image.pixelColor(55, 1), QColor(0x4D, 0x4D, 0xFF));
        // Level with the arrow's body but just outside it, so the paper must still show.
        QCOMPARE(image.pixelColor(40, 6), QColor(Qt::white));
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        QVERIFY(image.scaled(image.size() * 4).save(QString(AMPLIKO_SCREENSHOT_DIR) + "/shapes.png"));
    }

    // Every icon is a drawing compiled into the program: a missing or broken one renders empty,
    // and two navigator images that look alike would hide a sample's state.
    void iconsAreDrawnAndDistinct() {
        std::vector<QPixmap> images = NavigatorImages();
        QCOMPARE(images.size(), size_t(11));
        // The navigator images stay at index 0 to 10, with the glyphs and the application icon
        // after them; the comparison below relies on this order.
        for (int g = 0; g < kGlyphCount; ++g) images.push_back(Glyph(static_cast<TGlyph>(g), 32).pixmap(32, 32));
        images.push_back(ApplicationIcon().pixmap(64, 64));
        // Each icon gets a cell of 68 pixels, enough for the widest at 64 and a margin of 4.
        QImage sheet(68 * static_cast<int>(images.size()), 72, QImage::Format_ARGB32);
        sheet.fill(QColor(255, 251, 240));
        QPainter p(&sheet);
        for (size_t i = 0; i < images.size(); ++i) {
            const QImage image = images[i].toImage();
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
            // More solid pixels than one full row are asked for, at least 33 in an image 32 wide,
            // so a few stray dots do not pass as a drawing.
            QVERIFY2(opaque > image.width(), qPrintable(QString("icon %1 is empty").arg(i)));
            // Compares each navigator image with those before it, which covers every pair once.
            // From index 11 on the condition holds at once, as glyphs may resemble other icons.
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
