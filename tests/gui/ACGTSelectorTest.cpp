/*
 * Drives the base selector control the way a user would, with keys and mouse clicks, and looks at
 * the code it then holds, the events it reports and the cells it paints. The code is a sum of
 * bits, A = 8, C = 4, G = 2 and T = 1, with 0 for a gap. A plain key or click replaces the code,
 * and one with Ctrl toggles a single bit. Each test makes its own control and attaches a TEvents
 * to count its callbacks.
 */
#include "editors/NB_ACGTSelector.h"

#include <QDir>
#include <QTest>

using namespace ampliko;

namespace {
// Counts of the events the owner sees.
struct TEvents {
    int changes = 0, clicks = 0;
    // The callbacks keep a pointer to this object, so it must stay in place while the control can
    // still report.
    void Watch(TACGTSelectorControl& c) {
        c.OnChange = [this](TACGTSelectorControl&) { ++changes; };
        c.OnClick = [this](TACGTSelectorControl&) { ++clicks; };
    }
};

// Tells from the painted picture whether cell k is lit, which shows as a white background. The
// pixel is taken three in from the cell's top left corner. Cells are assumed to start at x = 0, so
// Margin is not allowed for.
bool CellLit(TACGTSelectorControl& c, int k) {
    const QImage image = c.grab().toImage();
    const int w = c.width() / 5;
    return image.pixelColor(w * k + 3, 3) == QColor(Qt::white);
}
} // namespace

class ACGTSelectorTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs litCellsFollowTheCode once for each row, finding this function by its _data
    // suffix. A gap lights no cell at all, not even the fifth one.
    void litCellsFollowTheCode_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("lit");
        QTest::newRow("N") << 15 << "ACGT";
        QTest::newRow("gap") << 0 << "";
        QTest::newRow("R (A or G)") << 10 << "AG";
        QTest::newRow("T") << 1 << "T";
    }
    void litCellsFollowTheCode() {
        QFETCH(int, state);
        QFETCH(QString, lit);
        TACGTSelectorControl c(DefaultBaseColors());
        c.resize(150, 24);
        TEvents e;
        e.Watch(c);
        c.SetState(static_cast<uint8_t>(state));
        // Setting the state from code reports a change but no click, so an owner can tell it from
        // a choice by the user.
        QCOMPARE(e.changes, 1);
        QCOMPARE(e.clicks, 0);
        QString shown;
        for (int k = 0; k < 5; ++k)
            if (CellLit(c, k)) shown += QChar(TACGTSelectorControl::ACGTBaseChar[static_cast<size_t>(k)]);
        QCOMPARE(shown, lit);
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        if (state == 10) QVERIFY(c.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/acgt-selector.png"));
    }

    void keysChooseAndCtrlTogglesBases() {
        TACGTSelectorControl c(DefaultBaseColors());
        c.resize(150, 24);
        TEvents e;
        e.Watch(c);
        QTest::keyClick(&c, Qt::Key_A);
        QCOMPARE(c.ActualState(), uint8_t{8});
        // Ctrl adds a base that is missing, 8 + 2 = 10, and the next step removes one that is set,
        // 10 - 8 = 2.
        QTest::keyClick(&c, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(c.ActualState(), uint8_t{10});
        QTest::keyClick(&c, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(c.ActualState(), uint8_t{2});
        QTest::keyClick(&c, Qt::Key_T);
        QCOMPARE(c.ActualState(), uint8_t{1});
        QCOMPARE(e.clicks, 4);
        for (Qt::Key gapKey : {Qt::Key_Delete, Qt::Key_Minus, Qt::Key_Backspace, Qt::Key_Space}) {
            // Starts from C each time, so that reaching 0 proves this key worked and not the one
            // before.
            c.SetState(4);
            const int clicks = e.clicks;
            QTest::keyClick(&c, gapKey);
            QCOMPARE(c.ActualState(), uint8_t{0});
            QCOMPARE(e.clicks, clicks + 1);
        }
        c.SetState(4);
        QTest::keyClick(&c, Qt::Key_X);
        QCOMPARE(c.ActualState(), uint8_t{4});
    }

    void clicksChooseTheCellUnderThePointer() {
        TACGTSelectorControl c(DefaultBaseColors());
        c.Margin = 5;
        c.resize(110, 24); // five cells of 20 pixels from x = 5
        TEvents e;
        e.Watch(c);
        // x = 30 lies in cell (30 - 5) / 20 = 1, which is C. The Ctrl click at 50 falls in cell 2
        // and adds G: 4 + 2 = 6.
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(c.ActualState(), uint8_t{4});
        QTest::mouseClick(&c, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 10));
        QCOMPARE(c.ActualState(), uint8_t{6});
        // "-" with Ctrl changes nothing but still reports; without Ctrl it makes a gap.
        QTest::mouseClick(&c, Qt::LeftButton, Qt::ControlModifier, QPoint(95, 10));
        QCOMPARE(c.ActualState(), uint8_t{6});
        QCOMPARE(e.clicks, 3);
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(95, 10));
        QCOMPARE(c.ActualState(), uint8_t{0});
        // In the margin: ignored.
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(3, 10));
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(107, 10));
        // Still four: the cells end at 5 + 5 * 20 = 105, so 3 and 107 both lie outside them.
        QCOMPARE(e.clicks, 4);
    }
};

QTEST_MAIN(ACGTSelectorTest)
#include "ACGTSelectorTest.moc"
