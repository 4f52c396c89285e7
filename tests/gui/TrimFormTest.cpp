/*
 * Drives the trimming dialog, the primer and vector editor it opens and the handling of found
 * motifs, without a user. Most tests build a project on a fresh temporary folder, put a form over
 * it, call Fill to bring the project's values into the widgets, act on the widgets, and then check
 * the project or a second form. StoreSettings carries values back directly, while accept does so
 * behind a check that can keep the dialog open. Message boxes and nested dialogs go to a
 * TRecordingDialogs object, which has to exist before the step that raises them.
 */
#include "RecordingDialogs.h"
#include "app/NB_TrimForm.h"
#include "core/NB_Errors.h"
#include "core/NB_SeqUtils.h"
#include "widgets/NB_TreeView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace ampliko;

namespace {
// Takes plain letters and stores them as codes, the form in which a record holds its sequence;
// fields not set here keep their defaults.
TClippingRecord Record(const std::string& name, const std::string& type, const std::string& letters) {
    TClippingRecord r;
    r.cs_name = name;
    r.cs_type = type;
    r.cs_sequence = LettersToCodes(letters);
    return r;
}
} // namespace

class TrimFormTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function. Replacing the pointer deletes the previous
    // folder, so nothing one test left on disk reaches the next.
    void init() { Home.reset(new QTemporaryDir); }

    void emptyDatabaseShowsThePanelText() {
        TAssemblyProject p(nullptr, Home->path().toStdString());
        // Emptied explicitly, so that the test does not depend on what a new project starts with.
        p.ClippingRecord.clear();
        TTrimForm form(p);
        form.Fill();
        // The form is never shown here, so isVisible would be false for every widget; isHidden
        // tells whether the widget itself was hidden.
        QVERIFY(form.ClippingTreeView->isHidden());
        QVERIFY(!form.NoMotifsLabel->isHidden());
    }

    // Enter runs Trim, whichever button had the focus last.
    void enterRunsTrim() {
        TAssemblyProject p(nullptr, Home->path().toStdString());
        TTrimForm form(p);
        form.Fill();
        for (const QString focused : {"&Untrim", "&Find new vector motifs", "&Cancel"}) {
            // open() returns at once, unlike exec(), so the test can go on to send the key itself.
            form.open();
            QPushButton* button = nullptr;
            for (QPushButton* b : form.findChildren<QPushButton*>())
                if (b->text() == focused) button = b;
            QVERIFY(button);
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
            QVERIFY2(!form.isVisible(), qPrintable(focused));
            // Cancel would close the dialog too; only the result code tells that the key ran Trim.
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
    }

    void settingsRoundTrip() {
        TAssemblyProject p(nullptr, Home->path().toStdString());
        TTrimForm form(p);
        form.Fill();
        // A width of 4 is below what the setting takes: it is stored as 10, checked below, and not
        // refused.
        form.QualityClippingScanWidthEdit->setText("4");
        form.ComboBox1->setCurrentIndex(1);
        form.PrimerClippingMinMatchPercentEdit->setText("92.5");
        form.StoreSettings();
        QCOMPARE(p.QualityClippingScanWidth, 10u);
        QVERIFY(p.QualityScoreClippingType == TQualityScoreForm::Percent);
        QCOMPARE(p.PrimerClippingMinMatchPercent, 92.5f);
        // A second form has widgets of its own, so whatever it displays must have come through the
        // project.
        TTrimForm again(p);
        again.Fill();
        QCOMPARE(again.ComboBox1->currentText(), QString("quality values contributing to x% of all quality values"));
        QCOMPARE(again.PrimerClippingMinMatchPercentEdit->text(), QString("92.5"));
        form.MaximumLengthClippingValueEdit->setText("lots");
        // Called directly, StoreSettings lets the conversion error out to its caller.
        QVERIFY_THROWS_EXCEPTION(EConvertError, form.StoreSettings());
    }

    // Each form starts from its own value: Phred 20, 50 % of the qualities, probability 0.05;
    // a value the user typed stays when the form changes.
    void eachFormStartsFromItsOwnValue() {
        TAssemblyProject p(nullptr, Home->path().toStdString());
        TTrimForm form(p);
        form.Fill();
        QCOMPARE(form.PrimerClippingMinMatchPercentEdit->text(), QString("85"));
        QCOMPARE(form.VectorClippingMinLCSLengthEdit->text(), QString("16"));
        // The forms are visited as 0, 1, 2, 1, 0, so each starting value is checked on the way
        // there and again on the way back.
        const QString expected[] = {"20", "50", "0.05", "50", "20"};
        const int forms[] = {0, 1, 2, 1, 0};
        for (size_t i = 0; i < std::size(forms); ++i) {
            form.ComboBox1->setCurrentIndex(forms[i]);
            QCOMPARE(form.ProbabilityClippingValueEdit->text(), expected[i]);
        }
        // 30 is none of the starting values, so it counts as typed by the user and survives the
        // change to form 1, which would otherwise put 50 there.
        form.ProbabilityClippingValueEdit->setText("30");
        form.ComboBox1->setCurrentIndex(1);
        QCOMPARE(form.ProbabilityClippingValueEdit->text(), QString("30"));
    }

    // The third form takes an error probability; values no setting can take keep the dialog
    // open with a message.
    void errorProbabilityFormAndRefusedValues() {
        TAssemblyProject p(nullptr, Home->path().toStdString());
        TTrimForm form(p);
        TRecordingDialogs dialogs;
        QStringList& messages = dialogs.Messages;
        form.Fill();
        QCOMPARE(form.ScoreUnitLabel->text(), QString("Phred quality"));
        form.ComboBox1->setCurrentIndex(2);
        QCOMPARE(form.ProbabilityClippingValueEdit->text(), QString("0.05"));
        QCOMPARE(form.ScoreUnitLabel->text(), QString("cut-off error probability"));
        form.ProbabilityClippingValueEdit->setText("0.01");
        form.StoreSettings();
        QVERIFY(p.QualityScoreClippingType == TQualityScoreForm::ErrorProbability);
        QCOMPARE(p.ErrorProbabilityClippingValue, 0.01);
        TTrimForm again(p);
        again.Fill();
        QCOMPARE(again.ComboBox1->currentIndex(), 2);
        QCOMPARE(again.ProbabilityClippingValueEdit->text(), QString("0.01"));

        // Each row is one refused entry: the form to select, the field to spoil and the text to
        // put in it. The numbers lie outside their field's range, as 2 does for a probability, and
        // "x" is no number at all.
        const struct {
            int form;
            QLineEdit* edit;
            const char* text;
        } refused[] = {{2, form.ProbabilityClippingValueEdit, "2"},          {0, form.ProbabilityClippingValueEdit, "94"},
                       {0, form.QualityClippingScanWidthEdit, "2147483647"}, {0, form.MaximumLengthClippingValueEdit, "-1"},
                       {0, form.PrimerClippingMinMatchPercentEdit, "101"},   {0, form.VectorClippingMinLCSLengthEdit, "x"}};
        for (const auto& r : refused) {
            // The order matters. Fill restores valid values, so that one field alone is wrong in
            // each round; the form is chosen next, since that may replace the value; the bad text
            // goes in last.
            form.Fill();
            form.ComboBox1->setCurrentIndex(r.form);
            r.edit->setText(r.text);
            form.open();
            form.accept();
            QVERIFY2(form.isVisible(), r.text);
            // Closes the dialog that stayed open, so that the next round starts from a hidden one.
            form.reject();
        }
        // The list is not cleared between rounds, so this means one message for each of the six
        // rows.
        QCOMPARE(messages.size(), qsizetype(std::size(refused)));
        // Fill brings back the stored settings, and their acceptance shows that the refused
        // entries did not get into the project.
        form.Fill();
        form.open();
        form.accept();
        QVERIFY(!form.isVisible());
    }

    void checkingAndDeletingRecords() {
        TAssemblyProject p(nullptr, Home->path().toStdString());
        // Types are mixed on purpose: the tree groups the records by type, so node numbers differ
        // from indexes here. Node 1 is p1, node 2 is p2 and node 5 is v1.
        p.ClippingRecord = {Record("v1", "vector", "ACGT"), Record("p1", "primer", "AAAA"), Record("p2", "primer", "CCCC"),
                            Record("v2", "vector", "GGGG"), Record("p3", "primer", "TTTT")};
        TTrimForm form(p);
        form.Fill();
        TNBTreeView& t = *form.ClippingTreeView;
        QCOMPARE(t.Item(1).Caption, std::string("p1"));
        t.SetSelected(1, true);
        // The signal is emitted by hand after the selection is set from code, so that the form
        // brings the check box and the record into line.
        emit t.SelectionChanged();
        QVERIFY(form.VectorClippingCheckBox->isChecked());
        QVERIFY(p.ClippingRecord[1].cs_selected);
        t.SetSelected(1, false);
        emit t.SelectionChanged();
        QVERIFY(!form.VectorClippingCheckBox->isChecked());
        t.SetSelected(2, true); // p2
        t.SetSelected(5, true); // v1
        TRecordingDialogs dialogs;
        // Says yes to this exact question only; any other wording is answered no, and the records
        // would stay.
        dialogs.Answer = [](const QString& q) { return q == "Do you really want to delete the selected nodes?"; };
        QTest::keyClick(&t, Qt::Key_Backspace);
        QCOMPARE(p.ClippingRecord.size(), size_t{3});
        QCOMPARE(p.ClippingRecord[0].cs_name, std::string("p1"));
        // Removing p2 and v1 from the list as given would leave p1, v2, p3. The expected order has
        // the primers together, followed by the vector.
        QCOMPARE(p.ClippingRecord[1].cs_name, std::string("p3"));
        QCOMPARE(p.ClippingRecord[2].cs_name, std::string("v2"));
        // Saving an image does not create missing folders, so the folder has to be there first.
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        form.resize(460, 620);
        QVERIFY(form.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/trimming.png"));
    }

    void editorInputRules() {
        TEditPrimerVectorForm editor;
        TRecordingDialogs dialogs;
        QStringList& messages = dialogs.Messages;
        // The hyphen, the blank, the line break, the digits and the n are dropped, and the
        // remaining letters become lower case.
        editor.SequenceMemo->setPlainText("AC-GT n\n12");
        QCOMPARE(editor.SequenceMemo->toPlainText(), QString("acgt"));
        QTest::keyClicks(editor.NameEdit, "M13 <rev> & \"x\"");
        // Only the special characters go, not the blanks around them: removing & from "rev & x"
        // leaves two blanks.
        QCOMPARE(editor.NameEdit->text(), QString("M13 rev  x"));
        // A record loaded from a database written elsewhere is cleaned the same way.
        TClippingRecord loaded = Record("T7 <prom> \"a\"", "primer", "ACGT");
        loaded.cs_company = "A & B";
        editor.Load(loaded, true);
        QCOMPARE(editor.NameEdit->text(), QString("T7 prom a"));
        QCOMPARE(editor.CompanyEdit->text(), QString("A  B"));
        // The loaded sequence is still there, so the name is the only thing Save can complain of;
        // below, it is the other way round.
        editor.NameEdit->clear();
        editor.Save();
        QCOMPARE(messages.back(), QString("Please enter a name"));
        editor.NameEdit->setText("M13");
        editor.SequenceMemo->clear();
        editor.Save();
        QCOMPARE(messages.back(), QString("Please enter a sequence"));
    }

    // A record added (or renamed) to a name another record has is kept, with a warning.
    void duplicateNamesAreWarnedOf() {
        TAssemblyProject p(nullptr, Home->path().toStdString());
        p.ClippingRecord = {Record("M13", "primer", "ACGTACGT")};
        TTrimForm form(p);
        TRecordingDialogs dialogs;
        QStringList& messages = dialogs.Messages;
        for (const char* name : {"T7", "M13"}) {
            // Takes the place of running the dialog: it fills in the editor and reports
            // acceptance. The cast relies on AddRecord opening no other kind of dialog.
            dialogs.RunDialog = [name](QDialog& dialog) {
                auto& editor = static_cast<TEditPrimerVectorForm&>(dialog);
                editor.NameEdit->setText(name);
                editor.SequenceMemo->setPlainText("ttgtaaaacgacggccagt");
                return int(QDialog::Accepted);
            };
            form.AddRecord();
        }
        // The one record from the start plus both added ones; the second M13 is warned of but not
        // dropped.
        QCOMPARE(p.ClippingRecord.size(), size_t{3});
        QCOMPARE(messages.size(), qsizetype(1));
        QVERIFY(messages[0].startsWith("The database holds another record named \"M13\""));
    }

    void foundMotifs() {
        TAssemblyProject p(nullptr, Home->path().toStdString());
        p.ClippingRecord = {Record("known", "vector", "ACGTACGTACGT")};
        // GTACGT occurs inside the known ACGTACGTACGT from its third letter on, so it counts as
        // present without being equal to it. The other motif is not contained there.
        TVectormerItemArray motifs = {{LettersToCodes("GTACGT"), 0.5f}, {LettersToCodes("TTTTGGGGCCCC"), 0.4f}};
        const QString message = AddFoundMotifs(p, motifs, "2026-12-15");
        // The first number counts both motifs handed in, including the one already present; only
        // the other becomes a record.
        QCOMPARE(message, QString("2 new motifs were found.\n1 were already present in the vector-primer-database."));
        QCOMPARE(p.ClippingRecord.size(), size_t{2});
        QCOMPARE(p.ClippingRecord[1].cs_name, std::string("New motif #2 - 2026-12-15"));
        QVERIFY(p.ClippingRecord[1].cs_selected);
        QCOMPARE(AddFoundMotifs(p, {{LettersToCodes("AAAAAAAAAAAAAA"), 1}}, "d"), QString("1 new motif was found."));
        QCOMPARE(AddFoundMotifs(p, {}, "d"), QString("No new vector motifs were found."));
    }

private:
    // Owns the folder of the running test; QTemporaryDir removes it from disk when it is replaced
    // or destroyed.
    std::unique_ptr<QTemporaryDir> Home;
};

QTEST_MAIN(TrimFormTest)
#include "TrimFormTest.moc"
