/*
 * Renders hint texts to pictures and compares their sizes, then drives the balloon with tooltip
 * events sent by hand. Rendering is judged by comparing one text with another, since exact sizes
 * depend on the fonts installed. The balloon tests depend on real time and on settings shared by
 * the whole application, such as the style's tooltip delay, so the order of switching, sending and
 * waiting matters.
 */
#include "widgets/NB_HTMLHint.h"

#include <QDir>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>

using namespace ampliko;

namespace {
// Serves both as the background handed to the renderer and as the colour InkColumns() takes for
// empty.
const QColor kYellow(255, 247, 198);

// Columns of the image holding a pixel different from the background.
int InkColumns(const QImage& image) {
    // The inner loop stops at the first differing pixel, so a column counts once however much ink
    // it holds. The result measures how broad the writing is, not how dense.
    int columns = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != kYellow) {
                ++columns;
                break;
            }
    return columns;
}
} // namespace

class HTMLHintTest : public QObject {
    Q_OBJECT
private slots:
    void boldAndLineBreak() {
        const TRenderedHint two = RenderHintHtml(250, "<b>Save</b><br>Saves", kYellow);
        const TRenderedHint one = RenderHintHtml(250, "Saves", kYellow);
        // A line break has to give a second line; one pixel is allowed for margins or rounding
        // that two lines share.
        QVERIFY(two.Height >= 2 * one.Height - 1);
        const TRenderedHint bold = RenderHintHtml(250, "<b>Save</b>", kYellow);
        const TRenderedHint plain = RenderHintHtml(250, "Save", kYellow);
        QVERIFY(bold.Width >= plain.Width);
        QVERIFY(InkColumns(bold.Image) >= InkColumns(plain.Image));
    }

    void entitiesAndComments() {
        QCOMPARE(RenderHintHtml(250, "A&amp;B", kYellow).Width, RenderHintHtml(250, "A&B", kYellow).Width);
        const TRenderedHint unknown = RenderHintHtml(250, "x &foo; y", kYellow);
        // An unknown entity is kept as text and takes up room. The text compared with it has two
        // spaces, which fold into one.
        QVERIFY(unknown.Width > RenderHintHtml(250, "x  y", kYellow).Width);
        // A comment vanishes without leaving a space: a and b stand together as in "ab".
        QCOMPARE(RenderHintHtml(250, "a<!-- hidden -->b", kYellow).Width, RenderHintHtml(250, "ab", kYellow).Width);
    }

    void fontWithAttributesIsIgnored() {
        const TRenderedHint plain = RenderHintHtml(250, "text", kYellow);
        const TRenderedHint attribute = RenderHintHtml(250, "<font color=red>text</font>", kYellow);
        QCOMPARE(attribute.Height, plain.Height);
        QCOMPARE(attribute.Width, plain.Width);
        // A bare font tag does change the text, making it taller, so it is the attribute that
        // makes the tag above count for nothing.
        const TRenderedHint big = RenderHintHtml(250, "<font>text</font>", kYellow);
        QVERIFY(big.Height > plain.Height);
    }

    void whiteSpaceFoldsAndWideWordsStayWhole() {
        QCOMPARE(RenderHintHtml(250, "a   \r\n\n  b", kYellow).Width, RenderHintHtml(250, "a b", kYellow).Width);
        // Eighty letters cannot fit into 100 pixels. The word is not split: the hint grows wider
        // than asked, and the text around it still wraps.
        const QString longWord(80, 'W');
        const TRenderedHint wide = RenderHintHtml(100, "a " + longWord + " b", kYellow);
        QVERIFY(wide.Width > 100);
        const TRenderedHint line = RenderHintHtml(100, "a", kYellow);
        QVERIFY(wide.Height >= 2 * line.Height);
        const TRenderedHint list = RenderHintHtml(250, "<ul><li>one</li><li>two</li></ul><hr>end", kYellow);
        QVERIFY(list.Height > 3 * line.Height);
    }

    void delaysWidthAndPlacement() {
        // The time grows with the text: 100 characters give 6 s, while 10 stay at the lower limit
        // of 3 s.
        QCOMPARE(HintHideDelay(QString(100, 'x')), 6000);
        QCOMPARE(HintHideDelay(QString(10, 'x')), 3000);
        TNBCustomHTMLHint hint;
        hint.SetHintWidth(500);
        // Widths above 300 are cut to 300 by the setter, so reading the property back can give
        // another value than was set.
        QCOMPARE(hint.HintWidth(), 300);
        hint.SetHintPauseTime(250);
        // The pause is handed to the application's style, so it holds for tooltips throughout the
        // program and not for one object.
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 250);
        const QSize screen(1000, 800);
        // The arguments are the point, the balloon's width, height and tail, the screen and the
        // wished direction. From x 990 a width of 120 would pass the edge at 1000, so the balloon
        // turns left, with its corner at 876, 333.
        THintPlacement p = PlaceHintBalloon({990, 400}, 120, 60, 40, screen, hdUpRight);
        QCOMPARE(p.Direction, hdUpLeft);
        QCOMPARE(p.TopLeft, QPoint(990 - 120 + 6, 400 - 2 - 65));
        // Only 10 pixels remain above the point, so up becomes down while the side is kept. The
        // last case, in the lower right corner, turns both.
        p = PlaceHintBalloon({500, 10}, 120, 60, 40, screen, hdUpRight);
        QCOMPARE(p.Direction, hdDownRight);
        p = PlaceHintBalloon({10, 400}, 120, 60, 40, screen, hdUpLeft);
        QCOMPARE(p.Direction, hdUpRight);
        p = PlaceHintBalloon({990, 790}, 120, 60, 40, screen, hdDownRight);
        QCOMPARE(p.Direction, hdUpLeft);
    }

    // Each hint gets its own time: the first one's timer does not cut the second one short.
    void aSecondHintKeepsItsWholeTime() {
        TNBCustomHTMLHint hint;
        hint.SetHintActive(true);
        QPushButton first("First"), second("Second");
        first.setToolTip("short"); // shown for the minimum of 3 s
        second.setToolTip("also short");
        first.show();
        second.show();
        // Sending the event directly skips the wait for the mouse to rest, so the time shown
        // starts now.
        QHelpEvent atFirst(QEvent::ToolTip, QPoint(5, 5), QPoint(300, 300));
        QApplication::sendEvent(&first, &atFirst);
        // The balloon's creation shortens the application's delay; the property keeps its value.
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 120);
        QCOMPARE(hint.HintPauseTime(), 1000);
        QTest::qWait(2000);
        QHelpEvent atSecond(QEvent::ToolTip, QPoint(5, 5), QPoint(300, 300));
        QApplication::sendEvent(&second, &atSecond);
        // The second hint began at 2 s and it is now 3.5 s: the first hint's timer would have
        // ended at 3 s, the second's ends at about 5 s.
        QTest::qWait(1500); // past the first hint's 3 s, within the second's
        QVERIFY(hint.Balloon()->isVisible());
        QCOMPARE(hint.Balloon()->TheHintString, QString("also short"));
        QTRY_VERIFY_WITH_TIMEOUT(!hint.Balloon()->isVisible(), 3000);
    }

    void balloonTakesOverTooltips() {
        TNBCustomHTMLHint hint;
        hint.HintColor = kYellow;
        hint.SetHintActive(true);
        QPushButton button("Save");
        button.setToolTip("<b>Save</b><br>Saves the entire project (XML format)");
        button.show();
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), QPoint(300, 300));
        QApplication::sendEvent(&button, &event);
        QVERIFY(hint.Balloon());
        QCOMPARE(hint.Balloon()->TheHintString, button.toolTip());
        const QImage& balloon = hint.Balloon()->Picture;
        // A spot expected to be free of writing, so it shows that HintColor reached the picture.
        QCOMPARE(balloon.pixelColor(balloon.width() / 2, balloon.height() / 3), kYellow);
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        QVERIFY(balloon.scaled(balloon.size() * 2).save(QString(AMPLIKO_SCREENSHOT_DIR) + "/hint.png"));
        hint.SetHintActive(false);
        QHelpEvent again(QEvent::ToolTip, QPoint(5, 5), QPoint(300, 300));
        // Emptied as a marker: if the balloon still took the next event, the text would be filled
        // in again.
        hint.Balloon()->TheHintString.clear();
        QApplication::sendEvent(&button, &again);
        QVERIFY(hint.Balloon()->TheHintString.isEmpty());
        QTRY_VERIFY(QToolTip::isVisible()); // balloons off: the plain tooltip shows
        // Hints switched off for the program: not even the plain tooltip shows.
        hint.SetHintsShown(false);
        QTRY_VERIFY(!QToolTip::isVisible());
        QHelpEvent off(QEvent::ToolTip, QPoint(5, 5), QPoint(300, 300));
        QApplication::sendEvent(&button, &off);
        // That nothing appears cannot be waited for, so a wrongly shown tooltip is given a moment
        // to come up before the check.
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
        // Both switches are turned back on; the balloon then takes the same tooltip again, so
        // switching off leaves nothing behind.
        hint.SetHintsShown(true);
        hint.SetHintActive(true);
        QHelpEvent on(QEvent::ToolTip, QPoint(5, 5), QPoint(300, 300));
        QApplication::sendEvent(&button, &on);
        QCOMPARE(hint.Balloon()->TheHintString, button.toolTip());
    }
};

QTEST_MAIN(HTMLHintTest)
#include "HTMLHintTest.moc"
