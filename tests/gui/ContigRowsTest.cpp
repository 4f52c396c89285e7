/*
 * Paints the rows of the contig view into small off-screen images and reads single pixels back,
 * and compares the motif search, codon tables, frame translation and annotation bands behind those
 * rows with results worked out by hand. Small builders make a view, a read and a contig out of
 * plain letters, and the row helper runs a drawing call on a fresh magenta image. Columns and
 * positions count from 1, so the pixel helper has to use the same cell width and cursor column as
 * the view that was drawn. Some tests also save enlarged pictures for looking at, into a folder
 * made by the first of them.
 */
#include "core/NB_GeneticCodes.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_ContigRows.h"
#include "widgets/NB_Graphics.h"
#include "widgets/NB_Palette.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <climits>

using namespace ampliko;

namespace colours = ampliko::colours;

namespace {
// Width and height of a row in pixels. At 12 pixels a column the 20 bases in view take 240 of the
// 260, which leaves a little room at the sides.
constexpr int kW = 260, kH = 24;

// basePos is the cursor column, drawn in the middle of the row. The pixel size of the font is set
// so that glyphs fit the 12 pixel cells whatever the screen's dots per inch.
TRowView View(int basePos = 5) {
    TRowView v;
    v.ActualBasePos = basePos;
    v.BasesInView = 20;
    v.Xtick = 12;
    v.Font = QFont("Sans");
    v.Font.setPixelSize(14);
    return v;
}

// The trims are positions counted from 1, both ends included, so the whole read is kept until a
// test narrows it. An offset of 4 puts the first base in column 5. Gaps written in the letters
// count as positions too.
TSample Sample(const std::string& letters, uint32_t offset = 0) {
    TSample s;
    s.SSSeq = EncodeSequence(letters);
    s.Offset = offset;
    s.LeftTrim = 1;
    s.RightTrim = static_cast<uint32_t>(letters.size());
    return s;
}

// BaseState gets one entry more than there are letters, so an index equal to the number of letters
// is still valid; the new entries are 0, no flag set.
TContig Contig(const std::string& letters) {
    TContig c;
    c.Consensus = LettersToCodes(letters);
    c.BaseState.assign(letters.size() + 1, 0);
    return c;
}

// The magenta ground marks pixels that the drawing left alone. The painter lives in an inner
// block, so painting has ended before the image is returned.
template <typename Draw> QImage Row(Draw draw) {
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        draw(p, image.rect());
    }
    return image;
}

// Centre of column c in a row drawn with View(basePos).
int X(int column, int basePos = 5) {
    // The cursor column sits at x 130: with basePos 5, column 4 is at 118 and column 9 at 178. The
    // 12 must stay equal to Xtick in View(), or the tests look into the wrong cells.
    return kW / 2 + (column - basePos) * 12;
}

// Joins the matches in the order found, as in "3-5 8-10", so one string comparison covers number,
// order and both ends, and a failure prints the two lists readably.
QString Matches(const std::vector<TRowMotifMatch>& found) {
    QStringList parts;
    for (const auto& m : found) parts << QString("%1-%2").arg(m.First).arg(m.Last);
    return parts.join(' ');
}
} // namespace

class ContigRowsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first and then runs motifMatches() once for each row.
    // Expected matches are first and last position, counted from 1, both included.
    void motifMatches_data() {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("motif");
        QTest::addColumn<QString>("found");
        QTest::newRow("plain") << "TTACGTTACG"
                               << "ACG"
                               << "3-5 8-10";
        // CGT stands at 4-6 as it is written. Its reverse complement ACG, at 3-5 of the same
        // sequence, is not among the expected matches.
        QTest::newRow("reverse complement") << "TTACGTT"
                                            << "CGT"
                                            << "4-6";
        // The A at position 7 would begin AT, but no base follows it, so a motif that is cut off
        // by the end is no match.
        QTest::newRow("not past the last base") << "GGTTGGA"
                                                << "AT"
                                                << "";
        // The gap at position 3 uses up no motif letter but lies within the match, which is why
        // three letters span four positions.
        QTest::newRow("gap inside is stepped over") << "AC-G"
                                                    << "ACG"
                                                    << "1-4";
        // Stepping over gaps holds inside a match but not before it; otherwise this one would be
        // reported as 1-3.
        QTest::newRow("never starts on a gap") << "-CG"
                                               << "CG"
                                               << "2-3";
        // X is no wildcard: a letter with no meaning makes the whole motif find nothing, although
        // A and G do occur at the right distance.
        QTest::newRow("letter outside the table") << "ACGACG"
                                                  << "AXG"
                                                  << "";
        // R stands for A or G, so A followed by G fits RR, while G followed by T does not.
        QTest::newRow("ambiguity letters") << "AGTC"
                                           << "RR"
                                           << "1-2";
        QTest::newRow("N matches any base") << "ACGT"
                                            << "NNNN"
                                            << "1-4";
        QTest::newRow("U matches T") << "ATT"
                                     << "UU"
                                     << "2-3";
    }
    void motifMatches() {
        QFETCH(QString, sequence);
        QFETCH(QString, motif);
        QFETCH(QString, found);
        const std::string bytes = EncodeSequence(sequence.toStdString());
        // The last two arguments are the first and last position searched, so the search covers
        // the whole sequence.
        QCOMPARE(Matches(FindMotifMatches(bytes, motif, 1, static_cast<int>(bytes.size()))), found);
    }

    void geneticCodes() {
        const TGeneticCodeArray& codes = GeneticCodes();
        // The list is addressed by place and not by table number: entry 0 is the standard code and
        // entry 1 is table 2, the vertebrate mitochondrial one.
        QCOMPARE(codes.size(), size_t{17});
        QCOMPARE(codes[1].transl_table, 2);
        const std::string standard = AminoAcidTable(codes[0]), mito = AminoAcidTable(codes[1]);
        // The index treats the three base codes as digits to the base 16: codes 8, 4 and 8 give 8
        // * 256 + 4 * 16 + 8 = 2120. Each code has to stay below 16, or different codons would
        // share an entry.
        auto key = [](const char* codon) {
            const std::string c = LettersToCodes(codon);
            return static_cast<size_t>(c[0] * 256 + c[1] * 16 + c[2]);
        };
        // The codons picked here are ones on which the two codes disagree: AGA is arginine or
        // stop, TGA stop or tryptophan. A table built from the wrong entry shows at once.
        QCOMPARE(standard[key("AGA")], 'R');
        QCOMPARE(mito[key("AGA")], '*');
        QCOMPARE(mito[key("AGG")], '*');
        QCOMPARE(standard[key("TGA")], '*');
        QCOMPARE(mito[key("TGA")], 'W');
        QCOMPARE(standard[key("ATG")], 'M');
        // ATN covers isoleucine and methionine, so it has no single answer and gives a question
        // mark, as does a codon with a gap in it.
        QCOMPARE(standard[key("ATN")], '?');
        QCOMPARE(standard[key("A-G")], '?');
    }

    void translationFrames_data() {
        QTest::addColumn<QString>("consensus");
        QTest::addColumn<int>("s0");
        QTest::addColumn<QString>("letters"); // frame:column:letter, in order
        // The codons start at columns 1, 2 and 3: ATG, TGG and GGC. GCC at column 4 is complete as
        // well, but the last codon yields no letter.
        QTest::newRow("three frames, last codon left out") << "ATGGCC" << 1 << "1:1:M 2:2:W 3:3:G";
        // A codon takes the next three bases and skips gaps: T-GG at column 2 is read as TGG.
        // Frames follow the bases too, so the G in column 4, the third base, opens frame 3.
        QTest::newRow("gap inside a codon") << "AT-GGCC" << 1 << "1:1:M 2:2:W 3:4:G";
        QTest::newRow("ambiguity") << "ATNGGC" << 1 << "1:1:? 2:2:? 3:3:?";
        // With s0 at 5 the letters begin one column earlier, at 4, yet frames still count from the
        // first base: column 4 is (4 - 1) % 3 + 1 = frame 1. GCC, CCA and CAT give A, P and H.
        QTest::newRow("anchored at the first base") << "ATGGCCATG" << 5 << "1:4:A 2:5:P 3:6:H";
    }
    void translationFrames() {
        QFETCH(QString, consensus);
        QFETCH(int, s0);
        QFETCH(QString, letters);
        const std::string codes = LettersToCodes(consensus.toStdString());
        QStringList found;
        for (const TFrameLetter& l :
             TranslateFrames(codes, 0, s0, static_cast<long long>(codes.size()), AminoAcidTable(GeneticCodes()[0])))
            found << QString("%1:%2:%3").arg(l.Frame).arg(l.Column).arg(QChar(l.Letter));
        QCOMPARE(found.join(' '), letters);
    }

    void annotationsCoverTheirGaps() {
        const TRowView v = View(5);
        TSample forward = Sample("--ACGT");
        // The first two values are the starting base and the number of bases, gaps not counted.
        // Bases 1 and 2 are the A and C in columns 3 and 4.
        forward.Annotation.push_back({1, 2, 0x0000FF, "primer", ""});
        TAnnotationArray shown = VisibleAnnotations(forward, v, kW);
        // The size is compared before element 0 is read; a failing QCOMPARE leaves the test, so an
        // empty result is not indexed.
        QCOMPARE(shown.size(), size_t{1});
        // Pos 1 takes in the leading gaps: positions 1 to 4, four columns wide.
        QCOMPARE(shown[0].Pos, X(1) - 6);
        QCOMPARE(shown[0].Length, 4 * 12);
        QCOMPARE(shown[0].Caption, std::string("primer"));
        // Reverse: bases count from the end; only the gaps between the band's bases belong to it.
        TSample reverse = Sample("AC-GT");
        reverse.IsReverseComplementary = true;
        // From the end of AC-GT, base 2 is the G in column 4 and base 3 the C in column 2. The
        // band therefore runs over columns 2 to 4, three cells including the gap.
        reverse.Annotation.push_back({2, 2, 0, "site", ""});
        shown = VisibleAnnotations(reverse, v, kW);
        QCOMPARE(shown.size(), size_t{1});
        QCOMPARE(shown[0].Pos, X(2) - 6);
        QCOMPARE(shown[0].Length, 3 * 12);
        // Beyond the bases of the read, or far outside the view: left out.
        reverse.Annotation = {{4, 3, 0, "too long", ""}};
        // Starting at base 4 with a length of 3 would need base 6 of a read that has four, so the
        // band is dropped whole and not shortened.
        QVERIFY(VisibleAnnotations(reverse, v, kW).empty());
        forward.Annotation = {{1, 2, 0, "far", ""}};
        // With the cursor at 200 the band would begin near x 130 - 199 * 12 = -2258, far to the
        // left of the row.
        QVERIFY(VisibleAnnotations(forward, View(200), kW).empty());
    }

    void samplesOutsideTheViewShowArrowsOnly() {
        const TContig contig = Contig("ACGTACGTAC");
        const QColor arrow(0xE8, 0xE8, 0xE8);
        // One read lies in columns 41 to 44, right of a view around column 5; the other in columns
        // 1 to 4, left of a view around column 60. The arrow is looked for 9 pixels from the
        // matching edge.
        const TSample right = Sample("ACGT", 40), left = Sample("ACGT", 0);
        QImage image = Row([&](QPainter& p, QRect r) { DrawSampleRow(p, r, right, contig, View(5)); });
        QCOMPARE(image.pixelColor(kW - 9, kH / 2), arrow);
        QVERIFY(image.pixelColor(9, kH / 2) != arrow);
        image = Row([&](QPainter& p, QRect r) { DrawQualityRow(p, r, left, View(60)); });
        QCOMPARE(image.pixelColor(9, kH / 2), arrow);
        // Near the middle of the row there is just the paper colour: apart from the arrow, a read
        // outside the view leaves no mark at this place.
        QCOMPARE(image.pixelColor(kW / 2 - 3, kH / 2), QColor(0xFF, 0xFB, 0xF0));
    }

    void mismatchesAreBarredOnlyInKeptPositions() {
        const TContig contig = Contig("ACGTACGTAC");
        // Differs from the consensus at positions 4 and 9. With the right trim at 8, the first
        // difference is kept and the second is trimmed, so one image shows both cases.
        TSample s = Sample("ACGAACGTTC");
        s.RightTrim = 8;
        const QColor bar(0xFF, 0xCD, 0x17);
        const QImage image = Row([&](QPainter& p, QRect r) { DrawSampleRow(p, r, s, contig, View(5)); });
        QCOMPARE(image.pixelColor(X(4), kH - 1), bar);  // kept A under consensus T
        QVERIFY(image.pixelColor(X(9), kH - 1) != bar); // trimmed T under consensus A
        QVERIFY(image.pixelColor(X(3), kH - 1) != bar); // agrees
        // The cursor column holds a kept position: yellow box.
        QCOMPARE(image.pixelColor(kW / 2 - 5, 2), QColor(0xFF, 0xFF, 0x00));
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        // QImage::save creates no folders, so mkpath has to come first. Qt Test runs the slots in
        // the order they are declared, and the later pictures of this class use the same folder.
        QVERIFY(image.scaled(kW * 3, kH * 3).save(QString(AMPLIKO_SCREENSHOT_DIR) + "/sample-row.png"));
    }

    void editedBaseCarriesItsTag() {
        const TContig contig = Contig("ACGTACGTAC");
        TSample s = Sample("ACGTACGTAC");
        // Position 6 has index 5. The upper four bits hold the base as it stands now, the lower
        // four the base as read, so 0x84 is an A put over a C.
        s.SSSeq[5] = static_cast<char>((8 << 4) | 4); // position 6: C as read, now A
        const QImage edited = Row([&](QPainter& p, QRect r) { DrawSampleRow(p, r, s, contig, View(5)); });
        QCOMPARE(edited.pixelColor(X(6) + 4, 3), colours::EditTag);
        // With both halves equal again the tag must go: an edit is told from the two bases
        // differing, not from the position having been touched.
        s.SSSeq[5] = static_cast<char>((4 << 4) | 4);
        const QImage undone = Row([&](QPainter& p, QRect r) { DrawSampleRow(p, r, s, contig, View(5)); });
        QVERIFY(undone.pixelColor(X(6) + 4, 3) != colours::EditTag);
    }

    // A call with a second peak: an amber mark along the top of its cell and the second base
    // small at its bottom right; a reverse read's marks follow its bases turned round.
    void secondBasesAreMarked() {
        const TContig contig = Contig("ACGTACGTAC");
        TSample s = Sample("ACGTACGTAC");
        const QImage plain = Row([&](QPainter& p, QRect r) { DrawSampleRow(p, r, s, contig, View(5)); });
        // One byte for each call, 0 meaning no second base. The count is given because a string
        // made from a literal would end at the first zero byte.
        s.SecondaryCalls = std::string(10, '\0');
        s.SecondaryCalls[6] = 8; // position 7 (G) also shows A
        const QImage forward = Row([&](QPainter& p, QRect r) { DrawSampleRow(p, r, s, contig, View(5)); });
        QCOMPARE(forward.pixelColor(X(7), 0), colours::Amber);
        QVERIFY(forward.pixelColor(X(6), 0) != colours::Amber);
        // Compares the lower right quarter of a cell with the row drawn without second calls, so
        // the small letter is noticed whatever its shape or colour.
        auto differs = [&](const QImage& image, int column) {
            for (int x = X(column); x < X(column) + 6; ++x)
                for (int y = kH / 2; y < kH; ++y)
                    if (image.pixel(x, y) != plain.pixel(x, y)) return true;
            return false;
        };
        QVERIFY(differs(forward, 7));
        QVERIFY(!differs(forward, 6));
        s.IsReverseComplementary = true; // the trace's 7th call is the layout's 4th position
        const QImage reverse = Row([&](QPainter& p, QRect r) { DrawSampleRow(p, r, s, contig, View(5)); });
        // Of ten calls the 7th becomes 10 - 7 + 1 = 4 when turned round, so the mark moves to
        // column 4 and leaves column 7.
        QCOMPARE(reverse.pixelColor(X(4), 0), colours::Amber);
        QVERIFY(reverse.pixelColor(X(7), 0) != colours::Amber);
        QVERIFY(forward.scaled(kW * 3, kH * 3).save(QString(AMPLIKO_SCREENSHOT_DIR) + "/second-bases.png"));
    }

    void qualityScaleTopFollowsTheHighestValue() {
        // Two highest values on either side of a step in the scale: 38 gives a top of 45, 40 a top
        // of 55.
        for (auto [highest, top] : {std::pair{38, 45}, std::pair{40, 55}}) {
            TSample s = Sample("ACG", 4);
            s.QualityScores = std::string{char(20), char(highest), char(10)};
            const QImage image = Row([&](QPainter& p, QRect r) { DrawQualityRow(p, r, s, View(5)); });
            // Height of the grid line for quality 30, in whole numbers as it is drawn: 24 - 720 /
            // 45 = 8 and 24 - 720 / 55 = 11. It is looked at by the right edge, clear of the read
            // in columns 5 to 7.
            const int gridY = kH - 30 * kH / top;
            QCOMPARE(image.pixelColor(kW - 4, gridY), QColor(0xBE, 0xBE, 0xBE));
        }
    }

    // Qualities are drawn as Phred values: a FASTQ read looks like a chromatogram of the same
    // qualities, the best bases greenest.
    void qualityRowsOfFASTQReadsLookLikeChromatograms() {
        TSample chromatogram = Sample("ACG", 4), fastq = Sample("ACG", 4);
        chromatogram.QualityScores = std::string{char(40), char(2), char(25)};
        fastq.QualityScores = "I#:";
        fastq.QualityOffset = 33;
        const QImage a = Row([&](QPainter& p, QRect r) { DrawQualityRow(p, r, chromatogram, View(5)); });
        const QImage b = Row([&](QPainter& p, QRect r) { DrawQualityRow(p, r, fastq, View(5)); });
        QCOMPARE(a, b);
        // Something is drawn, and the Q40 base (column 5) is greener than the Q2 one (column 6).
        const QImage blank = Row([](QPainter&, QRect) {});
        QVERIFY(a != blank);
        // Takes the greenest pixel of a column, since paper and grid lines share it with the bar.
        // Untouched magenta is passed over; a column with nothing else gives INT_MIN.
        auto greenness = [&](int column) {
            int most = INT_MIN;
            for (int y = 0; y < kH; ++y) {
                const QColor c = a.pixelColor(X(column), y);
                if (c != QColor(Qt::magenta)) most = std::max(most, c.green() - c.red());
            }
            return most;
        };
        QVERIFY2(greenness(5) > greenness(6), qPrintable(QString("%1 %2").arg(greenness(5)).arg(greenness(6))));
    }

    void headerRowsDraw() {
        TContig contig = Contig("ACGTACGTAC");
        // The states are bits and can be combined, so one column is both edited and in conflict
        // and the next one in conflict alone.
        contig.BaseState[3] = bsEdited | bsConflict;
        contig.BaseState[4] = bsConflict;
        QImage scale = Row([&](QPainter& p, QRect r) { DrawScale(p, r, contig, View(5)); });
        QImage consensus = Row([&](QPainter& p, QRect r) { DrawConsensus(p, r, contig, View(5)); });
        QCOMPARE(consensus.pixelColor(kW / 2 - 5, 1), QColor(0xFF, 0xFF, 0x00));
        // Ends left out of exports by the consensus-ends choice are veiled; the rest is as drawn.
        const QImage ends = Row([&](QPainter& p, QRect r) { DrawConsensus(p, r, contig, View(5), TSpan{3, 10}); });
        // Columns 1 and 8, either side of the start of the span 3 to 10: the first is veiled and
        // so lighter, the second must keep exactly its colour.
        const int column1 = kW / 2 - 4 * 12, column8 = kW / 2 + 3 * 12;
        QVERIFY(ends.pixelColor(column1, 1).lightness() > consensus.pixelColor(column1, 1).lightness());
        QCOMPARE(ends.pixelColor(column8, 1), consensus.pixelColor(column8, 1));
        QImage beyond = Row([&](QPainter& p, QRect r) { DrawConsensus(p, r, contig, View(80)); });
        bool grey = false;
        // The exact pixels of the sign depend on the font, so a grey one anywhere in the leftmost
        // 40 columns is enough.
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < kH; ++y) grey |= beyond.pixelColor(x, y) == QColor(0xBE, 0xBE, 0xBE);
        QVERIFY(grey); // "<<" where the consensus lies left of the view
        QImage sheet(kW, 2 * kH, QImage::Format_RGB32);
        QPainter p(&sheet);
        p.drawImage(0, 0, scale);
        p.drawImage(0, kH, consensus);
        // Painting has to end before the sheet is scaled and saved.
        p.end();
        QVERIFY(sheet.scaled(kW * 3, kH * 6).save(QString(AMPLIKO_SCREENSHOT_DIR) + "/header-rows.png"));
    }
};

// The macro supplies main() with a QApplication, which fonts and pixmaps need. The .moc file is
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(ContigRowsTest)
#include "ContigRowsTest.moc"
