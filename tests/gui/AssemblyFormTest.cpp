/*
 * Drives the assembly settings dialog and the genome editing, variants and specimen windows the
 * way a user would, then compares widgets, project fields, clipboard and saved files with expected
 * values. Each slot builds its own form and, where one is needed, its own project in a temporary
 * folder, so no program state passes between slots. The windows report back through callbacks such
 * as OpenContigAt, which the tests replace with recorders. Slots run in the order they are
 * declared, and the first one creates the screenshot folder into which later ones save.
 */
#include "RecordingDialogs.h"
#include "SkipOrFail.h"
#include "app/NB_AssemblyForm.h"
#include "app/NB_GenomeEditingForm.h"
#include "app/NB_SpecimenForm.h"
#include "app/NB_VariantsForm.h"
#include "commands/NB_CommandLine.h"
#include "commands/NB_ProjectCommands.h"
#include "core/NB_Errors.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "support/NB_EditedTraceMaker.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <bit>

using namespace ampliko;

class AssemblyFormTest : public QObject {
    Q_OBJECT
private slots:
    // Fill copies the project's settings into the widgets and Store parses the widgets back into
    // the project. The test goes round that loop with low numbers, then with text that is no
    // number.
    void fillClampAndWriteBack() {
        QTemporaryDir home;
        TAssemblyProject p(nullptr, home.path().toStdString());
        TAssemblyForm form;
        form.Fill(p);
        QCOMPARE(form.PercentIdentityEdit->text(), QString("80"));
        QVERIFY(form.HeuristicSearchRadioButton->isChecked());
        // The three entries lie below what the settings accept and are raised, not refused: 5 is
        // stored as 8, 70 as 75 and 3 as 8.
        form.MinOverlapLengthEdit->setText("5");
        form.PercentIdentityEdit->setText("70");
        form.MatrixSizeEdit->setText("3");
        form.FullSearchRadioButton->setChecked(true);
        form.Store(p);
        QCOMPARE(p.MinOverlap, 8u);
        // Store also writes the raised value back into its field, so the user sees the number that
        // is really used.
        QCOMPARE(form.MinOverlapLengthEdit->text(), QString("8"));
        QCOMPARE(p.MinMatchPercent, 75.0f);
        QCOMPARE(p.MatrixSize, uint16_t{8});
        QVERIFY(!p.Do_Fast_Search);
        form.MinOverlapLengthEdit->setText("40");
        form.PercentIdentityEdit->setText("ninety");
        QVERIFY_THROWS_EXCEPTION(EConvertError, form.Store(p));
        // Store is not all or nothing: the overlap of 40 is already in the project when "ninety"
        // throws. A caller that catches the error must expect some settings to have changed.
        QCOMPARE(p.MinOverlap, 40u);
        // The explanation under the consensus rule follows the rule chosen.
        auto explained = [&form](const QString& start) {
            // The explanation is looked up by its opening words among the form's labels, so
            // rewording one in the dialog means changing the matching prefix below.
            const auto labels = form.findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text().startsWith(start); });
        };
        // The first entry spells out std::pair and so fixes the element type, which lets the
        // others be plain braces. The index is the place in the combo box, so the order of its
        // items matters here.
        for (const auto& [index, start] :
             {std::pair{0, "Majority rule consensus:"}, {1, "Strict consensus:"}, {2, "Quality consensus:"}}) {
            form.ConsensusTypeComboBox->setCurrentIndex(index);
            QVERIFY2(explained(start), start);
        }
        // The manual's picture shows the dialog as a user meets it.
        form.Fill(p);
        // Every wrapped text has the room its lines need.
        for (QLabel* l : form.findChildren<QLabel*>())
            if (l->wordWrap()) QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(l->text()));
        // Saving a pixmap does not create folders, so the path must exist first. mkpath makes
        // missing parents too and succeeds when the folder is already there.
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        QVERIFY(form.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/assembly.png"));
    }

    // Values no setting can take keep the dialog open with a message naming the field.
    void outOfRangeValuesKeepTheDialogOpen() {
        TAssemblyForm form;
        TRecordingDialogs dialogs;
        QStringList& messages = dialogs.Messages;
        // Each case spoils one field and names a part of the message expected for it. Numbers that
        // are too high are refused, unlike low ones, which Store raises. 60000 still fits the 16
        // bits of MatrixSize, so a limit has to catch it, not the type; "big" fails earlier, when
        // the text is parsed.
        const struct {
            QLineEdit* edit;
            const char* text;
            const char* message;
        } cases[] = {{form.MinOverlapLengthEdit, "2147483647", "minimum overlap"},
                     {form.PercentIdentityEdit, "250", "matching percent"},
                     {form.MatrixSizeEdit, "60000", "matrix size"},
                     {form.MatrixSizeEdit, "big", "not a valid integer"}};
        for (const auto& c : cases) {
            // The three fields go back to valid values first, so the message can only come from
            // the field this case changes.
            form.MinOverlapLengthEdit->setText("80");
            form.PercentIdentityEdit->setText("80");
            form.MatrixSizeEdit->setText("8");
            c.edit->setText(c.text);
            // open returns at once, where exec would wait for the dialog to close, so accept can
            // be called directly and its effect on visibility checked.
            form.open();
            form.accept();
            QVERIFY2(form.isVisible(), c.text);
            QVERIFY2(!messages.isEmpty() && messages.last().contains(c.message), qPrintable(messages.join("|")));
        }
        // The last case left "big" in this field while the other two hold valid values, so mending
        // it alone must let the dialog close.
        form.MatrixSizeEdit->setText("8");
        form.accept();
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    // A pool made from a real control: the window lists the traces, reads the edit, draws both
    // pictures and copies its table; a guide that is not one says so and keeps the last result.
    void genomeEditingWindow() {
        const QString shared = AMPLIKO_SHARED_DIR;
        const QString file = shared + "/data/abif/overlap/Achl_ACHLO006-09_1_F.ab1";
        if (!QFile::exists(file)) QSKIP_OR_FAIL("shared sample data not found");
        QTemporaryDir home;
        TAssemblyProject p(nullptr, home.path().toStdString());
        RunBatchFlow(p, {"-f", file.toStdString()}, {}, false);
        QCOMPARE(p.Sample.size(), size_t{1});
        int64_t cut = 0;
        const std::string guide = editedtraces::GuideNear(p.Sample[0], 180, 260, cut);
        // Half of the pool has 7 bases deleted at the cut, a fifth has a G inserted there, and the
        // remaining 0.3 is unedited. That makes three alleles, with 0.5 + 0.2 = 70 % of them
        // edited.
        p.Sample.push_back(
            editedtraces::MakeEditedTrace(p.Sample[0], {{cut, 7, "", 0.5}, {cut, 0, "G", 0.2}}, {}, 0.03, 4, "pool"));
        TSample letters;
        letters.Name = "no trace";
        letters.SSSeq = EncodeSequence("ACGTACGTACGT");
        p.Sample.push_back(letters);
        TGenomeEditingForm form;
        form.Fill(p);
        QCOMPARE(form.EditedBox->count(), 2); // the read without a trace is not offered
        // The third entry stands for no control and comes first, at index 0, ahead of the two
        // reads with a trace. The analysis without a control further down selects it by that
        // index.
        QCOMPARE(form.ControlBox->count(), 3);
        form.EditedBox->setCurrentIndex(form.EditedBox->findText("pool"));
        form.ControlBox->setCurrentIndex(form.ControlBox->findText(QString::fromStdString(p.Sample[0].Name)));
        // The guide is entered in lower case to show that case does not matter.
        form.GuideEdit->setText(QString::fromStdString(guide).toLower());
        form.show();
        QTest::mouseClick(form.AnalyseButton, Qt::LeftButton);
        // The efficiency is estimated from the trace, so a range around the true 70 % is accepted:
        // 65.0 to 75.9.
        QVERIFY2(form.Summary->text().contains(QRegularExpression("^Editing efficiency (6[5-9]|7[0-5])\\.\\d %")),
                 qPrintable(form.Summary->text()));
        QVERIFY(form.Summary->text().contains("Pool of 3 alleles."));
        QCOMPARE(form.Table->item(0, 1)->text(), QString("-7"));
        QVERIFY(form.CopyButton->isEnabled());
        QTest::mouseClick(form.CopyButton, Qt::LeftButton);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith("trace\twell\tkind\tchange"));
        // The two tabs after the name enclose an empty well column, so a row keeps its columns
        // when a value is missing.
        QVERIFY(QGuiApplication::clipboard()->text().contains("pool\t\tallele\t-7\t"));
        // The pictures are drawn: bars in the spectrum, traces in the strip.
        const QImage bars = form.Spectrum->grab().toImage(), traces = form.Traces->grab().toImage();
        // Counts strongly coloured points, looking at every second pixel in both directions.
        // White, black and grey have no saturation and do not count, so a picture with nothing but
        // a blank background gives 0.
        auto coloured = [](const QImage& image) {
            int n = 0;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2) n += QColor(image.pixel(x, y)).saturation() > 120;
            return n;
        };
        QVERIFY(coloured(bars) > 100);
        QVERIFY(coloured(traces) > 100);
        QVERIFY(form.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/genome-editing.png"));
        form.GuideEdit->setText("ACGT");
        QVERIFY(!form.Analyse());
        QVERIFY(form.Summary->text().contains("not a protospacer of 17 to 23 bases"));
        // Without a control only base edits are read.
        form.GuideEdit->setText(QString::fromStdString(guide));
        form.ControlBox->setCurrentIndex(0);
        QVERIFY(form.Analyse());
        QVERIFY(form.Summary->text().startsWith("Base edits"));
        QVERIFY(form.Table->rowCount() > 0);
        // Reads removed while the window is open are not read through stale places.
        p.Sample.erase(p.Sample.begin());
        // After the erase the pool has moved from place 1 to place 0, and place 1 holds the read
        // without a trace. Analyse must notice this instead of using the places it was filled
        // with.
        QVERIFY(!form.Analyse());
        QVERIFY(form.Summary->text().contains("have changed"));
    }

    // The results of an assembly by specimen: sortable rows, a double click opens the contig at
    // its first conflict, the table saves as TSV or CSV.
    // A real pair against a reference that differs by one base: one row, sorted and opened as a
    // user would, saved as VCF.
    void variantsWindow() {
        const QString shared = AMPLIKO_SHARED_DIR;
        if (!QFile::exists(shared + "/data/abif/overlap/Achl_ACHLO006-09_1_F.ab1")) QSKIP_OR_FAIL("shared sample data not found");
        QTemporaryDir home;
        TAssemblyProject p(nullptr, home.path().toStdString());
        RunBatchFlow(
            p,
            {"-f", (shared + "/data/abif/overlap/Achl_ACHLO006-09_1_F.ab1").toStdString(), "-f",
             (shared + "/data/abif/overlap/Achl_ACHLO006-09_2_R.ab1").toStdString(), "-amo", "30", "-a"},
            [](TAssemblyProject& q) { q.DoQualityScoreClipping = true; }, false);
        // What follows indexes Contig[0]. A failed QCOMPARE leaves the slot, so that access is not
        // reached without a contig.
        QCOMPARE(p.Contig.size(), size_t{1});
        std::string reference;
        // Gaps (code 0) are left out, so the reference is one unbroken sequence. A code with one
        // bit set is a single base; with more it is ambiguous and becomes N, as 12 does, being A
        // (8) and C (4) together. The cast is needed because std::popcount takes unsigned types
        // only.
        for (char code : p.Contig[0].Consensus)
            if (code != 0)
                reference += std::popcount(static_cast<uint8_t>(code)) == 1 ? CodeToLetter(static_cast<uint8_t>(code)) : 'N';
        // Index 300 is base 301 in the table, which counts from 1. An A becomes C and anything
        // else becomes A, so the base is sure to differ from the contig. The reference must be
        // longer than 300 bases.
        reference[300] = reference[300] == 'A' ? 'C' : 'A';
        TSample ref;
        ref.Name = "COI reference";
        ref.SSSeq = EncodeSequence(reference);
        ref.SampleType = stReference;
        p.Sample.push_back(ref);
        TVariantsForm form;
        std::vector<std::pair<int, int64_t>> opened;
        // The window does not open editors itself: it passes a contig and a column to this
        // callback, which here just notes them.
        form.OpenContigAt = [&opened](int contig, int64_t column) { opened.push_back({contig, column}); };
        form.Show(p, CallVariants(p));
        QCOMPARE(form.Table->rowCount(), 1);
        QCOMPARE(form.Table->item(0, 2)->text(), QString("301"));
        // In VCF notation 1/1 means that both alleles carry the changed base, as expected when the
        // consensus differs plainly from the reference.
        QCOMPARE(form.Table->item(0, 5)->text(), QString("1/1"));
        QVERIFY(form.Table->item(0, 13)->text().startsWith("g.301"));
        QVERIFY(form.Summary->text().startsWith("1 variant against the reference in 1 of 1 contigs"));
        emit form.Table->cellDoubleClicked(0, 3);
        QCOMPARE(opened.size(), size_t{1});
        QCOMPARE(opened[0].first, 0);
        QVERIFY(opened[0].second > 0);
        // Save picks the format from the file name: .vcf gives VCF here, and .fasta gives the
        // alleles in the next test.
        form.Save(home.filePath("v.vcf"));
        QFile vcf(home.filePath("v.vcf"));
        QVERIFY(vcf.open(QIODevice::ReadOnly));
        const QByteArray text = vcf.readAll();
        QVERIFY(text.startsWith("##fileformat=VCFv4.2"));
        // The reference is named "COI reference", but the record carries just the part before the
        // space. The leading line break ties the match to the start of a line.
        QVERIFY(text.contains("\nCOI\t301\t"));
        QVERIFY(form.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/variants.png"));
    }

    // One chromatogram with a heterozygous indel against a reference: its row opens the read, its
    // two alleles stand in their own table and save as FASTA; a reference it does not match says
    // why nothing was found.
    void variantsOfASingleTrace() {
        const QString shared = AMPLIKO_SHARED_DIR;
        if (!QFile::exists(shared + "/data/abif/sangerseqR_heterozygous.ab1")) QSKIP_OR_FAIL("shared sample data not found");
        QTemporaryDir home;
        TAssemblyProject p(nullptr, home.path().toStdString());
        RunBatchFlow(
            p, {"-f", (shared + "/data/abif/sangerseqR_heterozygous.ab1").toStdString()},
            [](TAssemblyProject& q) { q.DoQualityScoreClipping = true; }, false);
        QCOMPARE(p.Sample.size(), size_t{1});
        TSample ref;
        ref.Name = "own calls";
        // The reference repeats the read's own calls, so the main sequence agrees with it and the
        // rows found come from what else the trace shows.
        ref.SSSeq = EncodeSequence(CodesToLetters(CallsInTraceOrder(p.Sample[0])));
        ref.SampleType = stReference;
        p.Sample.push_back(ref);
        TVariantsForm form;
        std::vector<std::pair<int, int64_t>> opened;
        // The read was never assembled, so its row has no contig to open and the window calls
        // OpenReadAt instead.
        form.OpenReadAt = [&opened](int read, int64_t position) { opened.push_back({read, position}); };
        form.Show(p, CallVariants(p));
        QVERIFY(form.Table->rowCount() >= 1);
        QCOMPARE(form.Table->item(0, 0)->text(), QString("sangerseqR_heterozygous"));
        QVERIFY(form.Summary->text().contains("Genotyped on its own (in no contig): sangerseqR_heterozygous."));
        emit form.Table->cellDoubleClicked(0, 0);
        QCOMPARE(opened.size(), size_t{1});
        QCOMPARE(opened[0].first, 0);
        // isHidden tells whether the table itself was hidden, whether or not its window is on the
        // screen; isVisible would depend on the window as well.
        QVERIFY(!form.AlleleTable->isHidden());
        QCOMPARE(form.AlleleTable->rowCount(), 2);
        form.Save(home.filePath("alleles.fasta"));
        QFile fasta(home.filePath("alleles.fasta"));
        QVERIFY(fasta.open(QIODevice::ReadOnly));
        QVERIFY(fasta.readAll().startsWith(">sangerseqR_heterozygous allele=1 share="));
        QVERIFY(form.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/variants-single-trace.png"));
        // The last sample is the reference added above. It is replaced by 300 A and 300 C, which
        // the read does not match, and the same form is filled again, so the earlier rows and
        // alleles must go.
        p.Sample.back().SSSeq = EncodeSequence(std::string(300, 'A') + std::string(300, 'C'));
        form.Show(p, CallVariants(p));
        QCOMPARE(form.Table->rowCount(), 0);
        QVERIFY(form.AlleleTable->isHidden());
        QVERIFY(form.Summary->text().contains(
            "No variants could be called: no contig or read matches a reference at least 80 % over half its length."));
    }

    // The window is fed with results made by hand, so no assembly is needed. The steps build on
    // one another: the rows opened below depend on the sort before them.
    void specimenResultsWindow() {
        TSpecimenResultArray results(3);
        results[0] = {.Name = "S2",
                      .Reads = 2,
                      .ReadsJoined = 2,
                      .Contig = 1,
                      .Contigs = 1,
                      .ConsensusLength = 650,
                      .HasQuality = true,
                      .MeanQuality = 71.5,
                      .LowestQuality = 12,
                      .Conflicting = 2,
                      .FirstConflict = 333,
                      .OverlapLength = 600,
                      .OverlapIdentity = 98.5,
                      .Status = "conflicts"};
        // Names are compared as text, so the rows open as S1, S10, S2 although the results come as
        // S2, S10, S1. This entry sets no contig, which makes it the row that opens nothing.
        results[1] = {.Name = "S10", .Reads = 1, .Status = "single read"};
        results[2] = {.Name = "S1",
                      .Reads = 2,
                      .ReadsJoined = 2,
                      .Contig = 0,
                      .Contigs = 1,
                      .ConsensusLength = 700,
                      .HasQuality = true,
                      .MeanQuality = 80,
                      .LowestQuality = 30,
                      .OverlapLength = 640,
                      .OverlapIdentity = 99.9,
                      .Status = "ok"};
        TSpecimenResultsForm form;
        std::vector<std::pair<int, int64_t>> opened;
        form.OpenContigAt = [&opened](int contig, int64_t column) { opened.push_back({contig, column}); };
        form.Show(results);
        QCOMPARE(form.Table->rowCount(), 3);
        // The status shows next to the name (the saved table keeps its order).
        const int shownSecond = form.Table->horizontalHeader()->logicalIndex(1);
        QCOMPARE(form.Table->horizontalHeaderItem(shownSecond)->text(), QString("Status"));
        for (int row = 1; row < 3; ++row) // opened by specimen, A to Z
            QVERIFY(form.Table->item(row - 1, 0)->text() < form.Table->item(row, 0)->text());
        QCOMPARE(WithTableExtension("/d/plate", "Comma-separated (*.csv)"), QString("/d/plate.csv"));
        QCOMPARE(WithTableExtension("/d/plate", "Tab-separated (*.tsv)"), QString("/d/plate.tsv"));
        // An extension the user typed wins over the chosen filter, and its case is kept; the
        // filter only fills in a missing one.
        QCOMPARE(WithTableExtension("/d/plate.CSV", "Tab-separated (*.tsv)"), QString("/d/plate.CSV"));
        form.Table->sortItems(3, Qt::DescendingOrder); // consensus length, as numbers
        QCOMPARE(form.Table->item(0, 0)->text(), QString("S1"));
        QCOMPARE(form.Table->item(2, 0)->text(), QString("S10"));
        // After the sort the rows are S1 (700), S2 (650) and S10, so row 1 is S2 with contig 1 and
        // first conflict 333. The window must go from the shown row to its result: entry 1 of the
        // array is S10.
        form.Table->cellDoubleClicked(1, 0);
        QCOMPARE(opened.size(), size_t{1});
        QCOMPARE(opened[0], (std::pair<int, int64_t>{1, 333}));
        form.Table->cellDoubleClicked(2, 0); // no contig: nothing opens
        QCOMPARE(opened.size(), size_t{1});
        // Enter on a row opens it as a double click does, and the window stays.
        form.show();
        form.Table->setCurrentCell(1, 0);
        QTest::keyClick(form.Table, Qt::Key_Return);
        QCOMPARE(opened.size(), size_t{2});
        QCOMPARE(opened[1], (std::pair<int, int64_t>{1, 333}));
        QVERIFY(form.isVisible());
        QTemporaryDir dir;
        form.Export(dir.filePath("plate.csv"));
        QFile csv(dir.filePath("plate.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(csv.readLine().startsWith("specimen,reads,reads_joined,"));
        // The file follows the order of the results, not the sort on the screen: S2 comes first
        // here although S1 tops the table. Status likewise keeps its place near the end, though it
        // is shown next to the name.
        QVERIFY(csv.readLine().startsWith("S2,2,2,650,71.5,12,0,2,600,98.50,conflicts,1"));
        form.resize(900, 200);
        QVERIFY(form.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/specimens.png"));

        // Edits elsewhere make the table stale until it is refreshed.
        int refreshed = 0;
        // The window gets new results through this callback, which has to hand them to Show. Here
        // it counts its calls and passes the same results again.
        form.RefreshResults = [&] {
            ++refreshed;
            form.Show(results);
        };
        QVERIFY(!form.IsStale());
        form.MarkStale();
        QVERIFY(form.IsStale());
        QPushButton* refresh = nullptr;
        // The button is found by its text, which includes the ampersand that marks its shortcut
        // letter.
        for (auto* b : form.findChildren<QPushButton*>())
            if (b->text() == "Re&fresh") refresh = b;
        QVERIFY(refresh && refresh->isVisibleTo(&form));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QCOMPARE(refreshed, 1);
        QVERIFY(!form.IsStale());

        // The report: the page and its JSON twin, then the page handed to the browser.
        QCOMPARE(ReportJsonFileBeside("/d/plate.html"), std::string("/d/plate.json"));
        // The page's extension is replaced whatever its case, and a name without one simply gets
        // .json.
        QCOMPARE(ReportJsonFileBeside("/d/plate.HTM"), std::string("/d/plate.json"));
        QCOMPARE(ReportJsonFileBeside("/d/plate"), std::string("/d/plate.json"));
        TAssemblyProject project;
        std::optional<double> seconds;
        // SaveReport leaves the writing to this callback. The time given to Show, 2.5 here, must
        // arrive unchanged as taken.
        form.WriteReport = [&](const TReportFiles& files, std::optional<double> taken) {
            seconds = taken;
            WriteRunReports(project, files, taken);
        };
        QStringList browsed;
        {
            // The recorder lives just for this block, so its list is copied out before it goes and
            // before the next recorder is made below.
            TRecordingDialogs browser;
            form.Show(results, 2.5);
            // The space in the name must survive in the path handed to the browser, in the page
            // title and in the name of the JSON file.
            form.SaveReport(dir.filePath("plate 1.html"));
            browsed = browser.Browsed;
        }
        QCOMPARE(browsed, QStringList{dir.filePath("plate 1.html")});
        QCOMPARE(seconds, std::optional<double>(2.5));
        QFile page(dir.filePath("plate 1.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(page.readAll().contains("<title>Ampliko report: plate 1</title>"));
        QVERIFY(QFile::exists(dir.filePath("plate 1.json")));
        // A folder that cannot be written: the reason is shown, nothing is opened.
        TRecordingDialogs dialogs;
        QStringList& messages = dialogs.Messages;
        // The folder "missing" was never made, so the page cannot be written there and the message
        // must name the path.
        form.SaveReport(dir.filePath("missing/plate.html"));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("missing/plate.html"));
        QCOMPARE(browsed.size(), 1);
    }

    // The project has no reads, so the run yields just the text framing it, and that text is
    // checked in ProjectComments.
    void reportLinesAroundTheRun() {
        QTemporaryDir home;
        TAssemblyProject p(nullptr, home.path().toStdString());
        p.MinOverlap = 8;
        ampliko::AssembleWithReport(p, true);
        const QString comments = QString::fromStdString(p.ProjectComments);
        QVERIFY(comments.startsWith("\r\n\r\n*** Contig Assembly ****"));
        QVERIFY(comments.contains("\r\n    - Minimum Overlap Length: \t8 bases\r\n    - Minimum Matching Percent: \t80%\r\n"
                                  "    - Matrix Size: \t8 nucs\r\n    - Search mode: \tfast\r\n"));
        // The start time differs from run to run, so its shape is checked and not its value.
        QVERIFY(comments.contains(QRegularExpression("\r\n\\* Start time: \t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n")));
        QVERIFY(comments.contains("\r\n* Total time required: \t0h : 0m : 0s : "));
        QVERIFY(comments.endsWith("\r\n" + QString(66, '*')));
    }
};

// Supplies main with the application object that widgets need, and runs the slots. The .moc file
// is included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(AssemblyFormTest)
#include "AssemblyFormTest.moc"
