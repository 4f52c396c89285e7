/*
 * Opens the sequence viewer on reads made in memory, and on one real chromatogram, and checks its
 * drawing, keys, copied text and trimming. The tests on a bare form use a project created afresh
 * for each test, while those about windows and the navigator build a whole main window. Mouse
 * tests first centre a known position and then work out the click point from the column width.
 * Trims are checked in the sample itself as well as in what the windows show, since undo and the
 * navigator have to follow the same data.
 */
#include "RecordingDialogs.h"
#include "SkipOrFail.h"
#include "app/NB_MainWindow.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_SequenceEditForm.h"
#include "formats/NB_IOHandler_ABIF.h"
#include "widgets/NB_Graphics.h"

#include <QClipboard>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ampliko;

namespace {
// The trim ends count from 1 and are both part of the kept range; bases outside it stay in the
// read.
TSample Read(const std::string& name, const std::string& letters, uint32_t left, uint32_t right) {
    TSample s;
    s.Name = name;
    s.SSSeq = EncodeSequence(letters);
    s.LeftTrim = left;
    s.RightTrim = right;
    return s;
}

// Only an exact colour match counts, so blended edge pixels of smoothed text do not. QRect's
// bottom() and right() are the last row and column inside the band, hence the <= in both loops.
bool HasColour(const QImage& image, const QRect& band, const QColor& colour) {
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}
} // namespace

class SequenceEditFormTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function, so no test sees the samples of another. The
    // directory comes first because the project is given its path.
    void init() {
        Home.reset(new QTemporaryDir);
        Project.reset(new TAssemblyProject(nullptr, Home->path().toStdString()));
    }

    void readsWithoutSignalOrQualitySaySo() {
        Project->Sample.push_back(Read("plain", "ACGTACGTACGT", 1, 12));
        TSingleSequenceEditForm f(*Project, 0, Preferences);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QString("Sequence Viewer: plain"));
        const QImage image = f.Widgets().SequenceImage->grab().toImage();
        QFont canvas("MS San Serif");
        canvas.setPointSize(11);
        // The text height is measured with the same font settings as the expected canvas, so the
        // bands scale with the fonts of the machine. The top 3 * th rows are left out and the rest
        // is halved: with th = 20 and h = 300 the bands are rows 60 to 179 and 180 to 299. Each
        // must hold some pixel in the text colour.
        const int th = QFontMetrics(canvas).height(), h = image.height();
        const QColor text(0x5A, 0x5A, 0x5A);
        QVERIFY(HasColour(image, QRect(0, 3 * th, image.width(), (h - 3 * th) / 2), text));
        QVERIFY(HasColour(image, QRect(0, (h - 3 * th) / 2 + 3 * th, image.width(), (h - 3 * th) / 2), text));
        // Too low for the bands: ruler and bases only, cream below.
        f.resize(f.width(), f.height() - f.Widgets().SequenceImage->height() + 3 * th + 4);
        const QImage low = f.Widgets().SequenceImage->grab().toImage();
        QCOMPARE(low.pixelColor(low.width() / 3, low.height() - 1), QColor(0xFF, 0xFB, 0xF0));
    }

    void keysCopyAndDetails() {
        TSample s = Read("r", "ACGTACGT", 3, 6);
        s.Offset = 2;
        Project->Sample.push_back(s);
        TSingleSequenceEditForm f(*Project, 0, Preferences);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.CursorColumn(), 1); // the viewer opens on the read's first base
        QTest::keyClick(&f, Qt::Key_End, Qt::ControlModifier);
        // Ctrl + End and Ctrl + Home go to the ends of the trimmed range, 6 and 3, not to the ends
        // of the read. The cursor counts bases of the read, so the offset of 2 does not shift it.
        QCOMPARE(f.CursorColumn(), 6);
        QTest::keyClick(&f, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(f.CursorColumn(), 3);
        // The offset of 2 becomes two dashes. Bases 3 to 6 are inside the trim and stay upper
        // case, the clipped ones on both sides turn lower case.
        QCOMPARE(f.SequenceText(), QString("--acGTACgt\r\n"));
        f.CopySequence();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("--acGTACgt\r\n"));
        QCOMPARE(f.Widgets().StringGrid1->item(3, 1)->text(), QString("4"));
        QCOMPARE(f.Widgets().StringGrid1->item(1, 1)->text(), QString("forward"));
    }

    void ctrlClicksTrimAndUndoRestores() {
        Project->Sample.push_back(Read("r", "ACGTACGTACGTACGTACGT", 1, 20));
        TSingleSequenceEditForm f(*Project, 0, Preferences);
        f.resize(688, 358);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.PlaceCursor(10);
        // The click point below is computed from the middle of the image, which holds only once
        // the view has been centred on the cursor.
        f.SetViewPosition();
        const int cx = f.Widgets().SequenceImage->width() / 2, y = f.Widgets().SequenceImage->height() / 2;
        // Three cells left of the cursor cell: the positions before that boundary stay outside.
        const int x = cx - f.ColumnWidth() / 2 - 3 * f.ColumnWidth();
        // Asked before the click, while the view is still the one that x was computed for. The
        // base at b is the last one cut, so the trim starts at b + 1.
        const int b = f.PositionAtX(x);
        QTest::mouseClick(f.Widgets().SequenceImage, Qt::LeftButton, Qt::ControlModifier, QPoint(x, y));
        TSample& s = Project->Sample[0];
        QCOMPARE(s.LeftTrim, static_cast<uint32_t>(b + 1));
        // One trim changes two things, the trim position and the annotation list, and undo and
        // redo have to treat them as one step.
        QCOMPARE(s.Annotation.size(), size_t{1});
        QCOMPARE(s.Annotation[0].Caption, std::string("Left clip (manual trimming)"));
        // A right end at or before the left end is refused.
        QTest::mouseClick(f.Widgets().SequenceImage, Qt::RightButton, Qt::ControlModifier, QPoint(x - 2 * f.ColumnWidth(), y));
        QCOMPARE(s.RightTrim, 20u);
        f.Undo();
        QCOMPARE(s.LeftTrim, 1u);
        QVERIFY(s.Annotation.empty());
        // Redo from the keyboard, with the menu naming the step.
        QCOMPARE(f.Widgets().MnuRedo->text(), QString("Redo [Left trimming]"));
        QTest::keyClick(&f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(s.LeftTrim, static_cast<uint32_t>(b + 1));
        QCOMPARE(s.Annotation.size(), size_t{1});
        // The only undone step has been applied again, so nothing is left to redo.
        QVERIFY(!f.Widgets().MnuRedo->isEnabled());
    }

    void viewersFollowTheirSamples() {
        TForm1 w(Home->path().toStdString());
        for (const char* name : {"a", "b", "c", "d"}) w.Project().Sample.push_back(Read(name, "ACGTACGT", 1, 8));
        w.UpdateNavigator();
        TSingleSequenceEditForm* b = w.OpenSequenceEditForm(1);
        TSingleSequenceEditForm* d = w.OpenSequenceEditForm(3);
        QCOMPARE(w.OpenSequenceEditForm(3), d);
        // The viewer is destroyed during the test. A QPointer turns null when that happens,
        // whereas the plain pointer b would dangle.
        QPointer<TSingleSequenceEditForm> watchB(b);
        TNBTreeView& navigator = *w.Ui().NavigatorNBTreeView;
        for (int i = 0; i < navigator.NodeCount(); ++i) navigator.SetSelected(i, navigator.Item(i).Caption.starts_with("b("));
        TRecordingDialogs yes;
        // Deleting asks for confirmation; this answers yes to whatever question is put.
        yes.Answer = [](const QString&) { return true; };
        w.DeleteSelectedSamples();
        // Retries while events are processed, as the window may be destroyed only after the call
        // has returned.
        QTRY_VERIFY(watchB.isNull());
        QCOMPARE(d->ShownSample(), 1);
        QCOMPARE(d->windowTitle(), QString("Sequence Viewer: d"));
    }

    // A trim set in the viewer is a change of the project: the navigator shows the new clear
    // range at once and closing asks to save it.
    void viewerTrimsReachTheNavigator() {
        TForm1 w(Home->path().toStdString());
        w.Project().Sample.push_back(Read("r", "ACGTACGTACGTACGTACGT", 1, 20));
        w.OpenFiles({}); // as after an import: the project is shown and counts as unchanged
        // Clears the change flag, so that the check after the click can only be met by the trim.
        w.MarkSaved();
        const QString untrimmed = SampleNodeCaption(w.Project().Sample[0]);
        // Fetches the nodes on each call, so it sees the captions as they are after the navigator
        // has been refreshed.
        auto shown = [&w](const QString& caption) {
            const auto& nodes = w.Ui().NavigatorNBTreeView->Nodes();
            return std::any_of(nodes.begin(), nodes.end(),
                               [&](const TNBTreeNode& n) { return QString::fromStdString(n.Caption) == caption; });
        };
        TSingleSequenceEditForm* f = w.OpenSequenceEditForm(0);
        f->resize(688, 358);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->ShowPosition(10);
        const int x = f->Widgets().SequenceImage->width() / 2 - f->ColumnWidth() / 2 - 3 * f->ColumnWidth(),
                  y = f->Widgets().SequenceImage->height() / 2;
        QTest::mouseClick(f->Widgets().SequenceImage, Qt::LeftButton, Qt::ControlModifier, QPoint(x, y));
        QVERIFY(w.Project().Sample[0].LeftTrim > 1);
        QVERIFY(w.HasUnsavedChanges());
        QVERIFY(shown(SampleNodeCaption(w.Project().Sample[0])));
        QVERIFY(!shown(untrimmed));
        // Cleared once more, because undoing a trim must count as a change of its own.
        w.MarkSaved();
        f->Undo();
        QVERIFY(w.HasUnsavedChanges());
        QVERIFY(shown(untrimmed));
    }

    void realChromatogram() {
        const std::string file = std::string(AMPLIKO_SHARED_DIR) + "/data/abif/overlap/Achl_ACHLO006-09_1_F.ab1";
        if (!QFileInfo::exists(QString::fromStdString(file))) QSKIP_OR_FAIL("shared sample data not found");
        ReadABIFFile(file, Project->Sample);
        Project->Sample[0].LeftTrim = 20;
        // The annotation covers bases 1 to 19, exactly those cut off by a left trim of 20.
        Project->AddChangeAnnotation(0, 1, 19, "Left clip (manual trimming)", "Manual left end trimming", 0x00FFAAAA);
        TSingleSequenceEditForm f(*Project, 0, Preferences);
        f.resize(688, 358);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Position 22 is two bases past the start of the clear range, which puts the trim boundary
        // near the middle of the picture.
        f.PlaceCursor(22);
        f.SetViewPosition();
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        const QImage shot = f.grab().toImage();
        QVERIFY(shot.save(QString(AMPLIKO_SCREENSHOT_DIR) + "/sequence-viewer.png"));
        // The four traces are drawn, each in its base's colour.
        for (int code : {8, 4, 2, 1}) {
            const QColor colour = BaseColor(DefaultBaseColors(), code);
            int pixels = 0;
            // Each exact match adds 1. Smoothed line edges have other colours and are not counted,
            // so the limit of 50 concerns full-colour pixels only.
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) pixels += shot.pixelColor(x, y) == colour;
            QVERIFY2(pixels > 50, qPrintable(QString("base code %1: %2 pixels").arg(code).arg(pixels)));
        }
    }

private:
    // Members are destroyed in reverse order, so the project is gone before the directory it was
    // given is removed.
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<TAssemblyProject> Project;
    TProgramPreferences Preferences;
};

QTEST_MAIN(SequenceEditFormTest)
#include "SequenceEditFormTest.moc"
