/*
 * Paints signal strips into images and checks single pixels, for traces and flowgrams, on both
 * strands and at the edges of a read. Most tests combine the same synthetic trace with a view made
 * by hand, so that the expected columns can be worked out on paper; others start from a real
 * chromatogram or have the view prepared from a sample. Colours identify what was drawn: a curve
 * has its base's colour, and the cursor box is filled according to whether its base is kept,
 * trimmed or outside the read.
 */
#include "SkipOrFail.h"
#include "editors/NB_SignalStrip.h"
#include "formats/NB_IOHandler_ABIF.h"
#include "widgets/NB_Graphics.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <random>

using namespace ampliko;

namespace {
constexpr int kW = 200, kH = 60;
// Yellow fills the cursor box on a kept base, grey on a trimmed one and cream where the read has
// no base; the arrow colour marks a read that lies outside the view.
const QColor kYellow(0xFF, 0xFF, 0x00), kGrey(0xEE, 0xEE, 0xEE), kCream(0xFF, 0xFB, 0xF0), kArrow(0xE8, 0xE8, 0xE8);

// Twenty bases ten scans apart (peaks at 5, 15, ...); lane 1 (A) has a tall peak under the
// first base and a half-height one under the second, the other lanes are flat zero.
TTraceDataObject TwoPeakTrace() {
    TTraceDataObject t;
    for (uint16_t i = 0; i < 20; ++i) t.PLOC.push_back(static_cast<uint16_t>(10 * i + 5));
    // The lanes have to reach past the last peak, at 10 * 19 + 5 = 195.
    for (auto& lane : t.ProcTrace) lane.assign(200, 0);
    t.ProcTrace[1][5] = 1000;
    t.ProcTrace[1][15] = 500;
    return t;
}

// Twenty bases of 10 pixels fill the 200 pixels of the image. With peaks ten scans apart, one scan
// takes about one pixel, and base basePos is centred at x = 100.
TStripView View(int basePos, bool reverse = false, unsigned left = 1, unsigned right = 20) {
    TStripView v;
    v.BasePos = basePos;
    v.BasesInView = 20;
    v.LeftTrimPos = left;
    v.RightTrimPos = right;
    v.SeqLen = 20;
    v.Offset = 0;
    v.IsRevComp = reverse;
    v.Xtick = 10;
    return v;
}

QImage Draw(const TDataObject& signal, const TStripView& v, int w = kW, int h = kH) {
    QImage image(w, h, QImage::Format_RGB32);
    // Magenta is in none of the expected colours, so a pixel that stays magenta was not painted.
    image.fill(Qt::magenta);
    {
        // The inner block ends the painter before the image is returned; an image should not be
        // handed on while it is still being painted.
        QPainter p(&image);
        DrawSignal(p, image.rect(), signal, v, DefaultBaseColors());
    }
    return image;
}

// Leftmost x of the highest pixel of the given colour, or -1.
QPoint Summit(const QImage& image, const QColor& colour, int fromX = 0, int toX = kW) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            if (image.pixelColor(x, y) == colour) return {x, y};
    return {-1, -1};
}

bool HasColour(const QImage& image, const QColor& colour) {
    return Summit(image, colour, 0, image.width()).x() >= 0;
}

// Code 8 is A and code 1 is T, a complementary pair, which is why green and red change places
// between the strands in the tests below. The remaining curve colour is black.
const QColor kGreen = BaseColor(DefaultBaseColors(), 8), kRed = BaseColor(DefaultBaseColors(), 1),
             kBlue = BaseColor(DefaultBaseColors(), 4);
} // namespace

class SignalStripTest : public QObject {
    Q_OBJECT
private slots:
    // A dense polyline (zoomed out: several scans a pixel column) draws the same picture with
    // the points nobody sees left out, but for the odd end pixel of a stroke the rasteriser
    // leaves out in one direction.
    void fewerPointsSamePixels() {
        // A fixed seed gives the same line on each run.
        std::mt19937 rng(35);
        std::vector<QPoint> line;
        // Seven points share each column, so x runs from 0 to 5999 / 7 = 857. About two thirds of
        // the points lie on the bottom row and the others are spread at random, like noise above a
        // baseline.
        for (int i = 0; i < 6000; ++i) line.emplace_back(i / 7, rng() % 3 ? 59 : static_cast<int>(rng() % 60));
        std::vector<QPoint> reduced = line;
        DropHiddenPoints(reduced);
        // In whole numbers: fewer than 70 % of the 6000 points may be left, that is fewer than
        // 4200.
        QVERIFY(reduced.size() * 10 < line.size() * 7);
        QImage full(900, 60, QImage::Format_RGB32), fewer(900, 60, QImage::Format_RGB32);
        for (auto [image, points] : {std::pair{&full, &line}, std::pair{&fewer, &reduced}}) {
            image->fill(Qt::white);
            QPainter p(image);
            // Width 0 is Qt's cosmetic pen, one pixel wide whatever the scale.
            p.setPen(QPen(Qt::black, 0));
            p.drawPolyline(points->data(), static_cast<int>(points->size()));
        }
        int inked = 0, differ = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                inked += full.pixel(x, y) != qRgb(255, 255, 255);
                differ += fewer.pixel(x, y) != full.pixel(x, y);
            }
        // Allows one differing pixel per thousand drawn ones, for the stroke ends mentioned above.
        QVERIFY2(differ * 1000 <= inked, qPrintable(QString("%1 of %2 pixels differ").arg(differ).arg(inked)));
    }

    void cursorBasePeakSitsInTheMiddleOnBothStrands() {
        const TTraceDataObject t = TwoPeakTrace();
        // Forward: the first base's peak in the middle, the second base's to its right, in A's colour.
        QImage forward = Draw(t, View(1));
        QVERIFY(std::abs(Summit(forward, kGreen).x() - kW / 2) <= 1);
        // The second peak is expected near x = 110. Without it, the highest green pixel right of
        // the first peak would be on the baseline, at the first column searched if that is green,
        // hence the strict comparison with that column.
        QVERIFY(Summit(forward, kGreen, kW / 2 + 5).x() > kW / 2 + 5);
        // The T lane is flat zero, so red may show on the bottom row and nowhere higher.
        QVERIFY(!HasColour(forward, kRed) || Summit(forward, kRed).y() == kH - 1);
        // Reverse: the same base (shown last) in the middle, the curve mirrored and in T's colour.
        QImage reverse = Draw(t, View(20, true));
        // Position 20 of the reversed read is source base 20 + 1 - 20 = 1, the one with the tall
        // peak.
        QVERIFY(std::abs(Summit(reverse, kRed).x() - kW / 2) <= 1);
        // Mirrored, the half-height peak lies left of the middle, near x = 90; the search stops
        // before the tall one.
        const QPoint second = Summit(reverse, kRed, 0, kW / 2 - 4);
        QVERIFY(second.x() >= 0 && second.x() < kW / 2 - 4);
        QVERIFY(!HasColour(reverse, kGreen) || Summit(reverse, kGreen).y() == kH - 1);
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        QVERIFY(forward.scaled(kW * 3, kH * 3).save(QString(AMPLIKO_SCREENSHOT_DIR) + "/trace-strip.png"));
    }

    // A real chromatogram mid-read: all four curves, the cursor box over a kept base.
    void realChromatogram() {
        const std::string file = std::string(AMPLIKO_SHARED_DIR) + "/data/abif/overlap/Achl_ACHLO006-09_1_F.ab1";
        if (!QFileInfo::exists(QString::fromStdString(file))) QSKIP_OR_FAIL("shared sample data not found");
        TSampleArray samples;
        ReadABIFFile(file, samples);
        const TSample& s = samples.at(0);
        // 40 bases of 12 pixels fill the 480 pixels, so the cursor base is centred at x = 240. Row
        // 2 is probed near the top, where a curve is less likely to cover the box.
        const QImage image = Draw(*s.SignalData, PrepareStripView(s, 300, 40, 12), 480, 120);
        for (const QColor& c : {kGreen, kRed, kBlue, QColor(Qt::black)}) QVERIFY(HasColour(image, c));
        QCOMPARE(image.pixelColor(240, 2), kYellow);
        QVERIFY(image.save(QString(AMPLIKO_SCREENSHOT_DIR) + "/trace-abif.png"));
    }

    // Trimmed bases' columns are veiled: the curve keeps its hue but pales; kept columns stay bright.
    void trimmedEndsAreGreyed() {
        const TTraceDataObject t = TwoPeakTrace();
        const QImage kept = Draw(t, View(2));
        const QImage trimmed = Draw(t, View(2, false, 2, 20)); // base 1, left of the cursor, trimmed
        // With base 2 at x = 100, the peak of base 1 is near x = 90, outside the cursor box, whose
        // left edge is at 95.
        const QPoint peak = Summit(kept, kGreen);
        QVERIFY(peak.x() >= 0 && peak.x() < kW / 2 - 5);
        const QColor veiled = trimmed.pixelColor(peak);
        QVERIFY(veiled != kGreen);
        // Green still leads, so the hue is kept, while the red part above zero shows the veil
        // mixed in.
        QVERIFY(veiled.green() > veiled.red() && veiled.red() > 0);
        for (int x : {kW / 2, kW - 3}) QCOMPARE(trimmed.pixelColor(x, kH / 2), kept.pixelColor(x, kH / 2)); // kept bases
    }

    void windowBeforeTheFirstScanLeavesTheLeftEmpty() {
        const QImage image = Draw(TwoPeakTrace(), View(1));
        // The flat zero lanes lie on the bottom row where there are scans, and only there.
        QCOMPARE(image.pixelColor(150, kH - 1), kBlue);
        QVERIFY(image.pixelColor(40, kH - 1) != kBlue);
        QVERIFY(image.pixelColor(40, kH - 1) != kGreen);
    }

    // Qt Test runs cursorBoxFill once for each row added here; the column names have to match its
    // QFETCH variables.
    void cursorBoxFill_data() {
        QTest::addColumn<int>("basePos");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<unsigned>("leftTrim");
        QTest::addColumn<unsigned>("rightTrim");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("kept") << 8 << false << 3u << 15u << kYellow;
        QTest::newRow("before left trim") << 2 << false << 3u << 15u << kGrey;
        QTest::newRow("after right trim") << 17 << false << 3u << 15u << kGrey;
        // Trims count in the order shown, also on the reverse strand: 18 is after 15 and so
        // trimmed. Mirrored to source base 20 + 1 - 18 = 3, it would wrongly count as kept.
        QTest::newRow("reverse, after right trim") << 18 << true << 3u << 15u << kGrey;
        QTest::newRow("reverse, kept") << 8 << true << 3u << 15u << kYellow;
        QTest::newRow("beyond the end") << 22 << false << 1u << 20u << kCream;
        QTest::newRow("before the start") << 0 << true << 1u << 20u << kCream;
    }
    void cursorBoxFill() {
        QFETCH(int, basePos);
        QFETCH(bool, reverse);
        QFETCH(unsigned, leftTrim);
        QFETCH(unsigned, rightTrim);
        QFETCH(QColor, fill);
        const QImage image = Draw(TwoPeakTrace(), View(basePos, reverse, leftTrim, rightTrim));
        // Three pixels left of the middle is inside the box but clear of a curve at the centre;
        // five pixels, half of Xtick, is the box's frame.
        QCOMPARE(image.pixelColor(kW / 2 - 3, kH / 2), fill);
        QCOMPARE(image.pixelColor(kW / 2 - 5, kH / 2), QColor(0xFF, 0xBE, 0x00));
    }

    void readsOutsideTheViewShowOnlyAnArrow() {
        const TTraceDataObject t = TwoPeakTrace();
        // Twenty bases around position 40 reach back to about 30, while the read ends at 20, so it
        // lies wholly to the left.
        const QImage left = Draw(t, View(40));
        QCOMPARE(left.pixelColor(10, kH / 2), kArrow);
        QCOMPARE(left.pixelColor(kW - 10, kH / 2), left.pixelColor(kW - 30, kH / 2));
        QVERIFY(!HasColour(left, kGreen) && !HasColour(left, kBlue));
        QCOMPARE(left.pixelColor(kW / 2 - 3, kH / 2), kCream);
        TStripView v = View(1);
        // The read now starts at column 16, and a view centred on column 1 ends near 11, so it
        // lies wholly to the right.
        v.Offset = 15;
        const QImage right = Draw(t, v);
        QCOMPARE(right.pixelColor(kW - 10, kH / 2), kArrow);
        QVERIFY(!HasColour(right, kGreen) && !HasColour(right, kBlue));
    }

    void flowgramBeforeTheFirstBaseShowsFlowsZeroToSixteen() {
        TFlowgramDataObject f;
        for (int i = 0; i < 40; ++i) {
            // The flows repeat T, A, C, G, so neighbouring bars differ in colour.
            f.FlowChars += "TACG"[i % 4];
            f.FlowgramValues.push_back(100);
        }
        for (uint16_t b = 1; b <= 30; ++b) f.FlowIndex.push_back(b);
        const int w = 400, h = 80;
        TStripView v = View(0);
        const QImage image = Draw(f, v, w, h);
        const int y = h / 2;
        int bars = 0;
        for (int x = 1; x < w; ++x) {
            const QColor c = image.pixelColor(x, y), before = image.pixelColor(x - 1, y);
            const bool bar = c == kRed || c == kGreen || c == kBlue || c == QColor(Qt::black);
            const bool barBefore = before == kRed || before == kGreen || before == kBlue || before == QColor(Qt::black);
            // Counts the places where a bar colour begins after a pixel that is none of the four,
            // so a bar several pixels wide counts once.
            bars += bar && !barBefore;
        }
        QCOMPARE(bars, 17);
        // Flow 0 is T (red) forward; on the reverse strand it is drawn in A's colour from the right.
        QCOMPARE(image.pixelColor(w / 2 + 8, y), kRed);
        v.IsRevComp = true;
        // One past the 30 bases of the flow index: on the reverse strand, this is the place before
        // the first base.
        v.BasePos = 31;
        const QImage reverse = Draw(f, v, w, h);
        QCOMPARE(reverse.pixelColor(w / 2 - 8, y), kGreen);
        QVERIFY(image.scaled(w * 2, h * 2).save(QString(AMPLIKO_SCREENSHOT_DIR) + "/flowgram-strip.png"));
    }

    void gapsBeforeTheCursorAreTakenOut() {
        TSample s;
        // Source nibbles 0 at positions 2 and 5 (gap columns inserted by the alignment).
        s.SSSeq = std::string("\x88\x00\x44\x22\x00\x11\x88\x44", 8);
        s.LeftTrim = 3;
        s.RightTrim = 6;
        const TStripView v = PrepareStripView(s, 6, 30, 12);
        // Gaps 2 and 5 are before the cursor: 6 - 2 = 4. Left trim 3 has one gap before it and
        // becomes 2, right trim 6 has two and becomes 4, and the length drops from 8 to 6.
        QCOMPARE(v.BasePos, 4);
        QCOMPARE(v.LeftTrimPos, 2u);
        QCOMPARE(v.RightTrimPos, 4u);
        QCOMPARE(v.SeqLen, 6u);
        s.Offset = 10;
        const TStripView right = PrepareStripView(s, 6, 30, 12);
        // With offset 10, the cursor in column 6 is before the read, so no gap is taken out: the
        // position stays 6 and the length 8.
        QCOMPARE(right.BasePos, 6);
        QCOMPARE(right.SeqLen, 8u);
        QCOMPARE(right.Xtick, 12);
    }

    // Damaged or degenerate cases at every cursor position: drawn without reading outside them.
    void degenerateSignalsAreDrawnSafely() {
        std::vector<std::unique_ptr<TDataObject>> cases;
        cases.push_back(std::make_unique<TTraceDataObject>());
        auto shortRead = std::make_unique<TTraceDataObject>(TwoPeakTrace());
        // Three peak positions for a view that still claims twenty bases.
        shortRead->PLOC.resize(3);
        cases.push_back(std::move(shortRead));
        auto flat = std::make_unique<TTraceDataObject>(TwoPeakTrace());
        // All peaks at one scan, so neighbouring bases are zero scans apart.
        flat->PLOC.assign(20, 7);
        cases.push_back(std::move(flat));
        auto truncated = std::make_unique<TTraceDataObject>(TwoPeakTrace());
        // One lane ends at scan 10 and another is empty, while the peaks go on to 195.
        truncated->ProcTrace[2].resize(10);
        truncated->ProcTrace[3].clear();
        cases.push_back(std::move(truncated));
        cases.push_back(std::make_unique<TFlowgramDataObject>());
        auto zeros = std::make_unique<TFlowgramDataObject>();
        zeros->FlowgramValues.assign(8, 0);
        // The last two entries point past the eight flows.
        zeros->FlowIndex = {1, 3, 9, 40};
        cases.push_back(std::move(zeros));
        for (const auto& signal : cases)
            for (bool reverse : {false, true})
                for (int pos = -25; pos <= 50; pos += 3) {
                    TStripView v = View(pos, reverse);
                    // The zoom varies along with the position: -25 gives 1 base, 14 gives 40, and
                    // 17 wraps round to 3.
                    v.BasesInView = static_cast<unsigned>(1 + (pos + 25) % 40);
                    const QImage image = Draw(*signal, v, 120, 40);
                    QVERIFY(image.pixelColor(0, 0) != QColor(Qt::magenta));
                }
    }
};

QTEST_MAIN(SignalStripTest)
#include "SignalStripTest.moc"
