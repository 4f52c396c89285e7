// Every dialog and window on the screen the run sets up (AMPLIKO_FIT_SCREEN, such as 1280x800,
// with that screen's configuration and QT_SCALE_FACTOR): each fits the screen's free area, so its
// buttons can be reached.
#include "app/NB_AssemblyForm.h"
#include "app/NB_GenomeEditingForm.h"
#include "app/NB_MainWindow.h"
#include "app/NB_SearchForm.h"
#include "app/NB_SmallDialogs.h"
#include "app/NB_SpecimenForm.h"
#include "app/NB_TrimForm.h"
#include "app/NB_VariantsForm.h"
#include "assembly/NB_Assembler.h"
#include "core/NB_Project.h"
#include "core/NB_TestDataSet.h"
#include "editors/NB_ContigEditForm.h"
#include "editors/NB_SequenceEditForm.h"
#include "updater/NB_UpdaterForm.h"
#include "widgets/NB_ProgressForm.h"
#include "widgets/NB_TreeView.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {
// Shows the window and reports where it does not fit its screen's free area.
QString Misfit(QWidget& window) {
    // Expose the window before measuring, because the window system's title bar and borders are
    // reliably counted in frameGeometry only once it is on screen. A window that never appears is
    // reported as a misfit too.
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return window.windowTitle() + ": not shown";
    // Both rectangles are in logical pixels. Only sizes are compared, so a window placed partly
    // off the screen still passes if it could be moved into view.
    const QRect room = window.screen()->availableGeometry(), frame = window.frameGeometry();
    if (frame.width() <= room.width() && frame.height() <= room.height()) return {};
    return QString("%1: %2 x %3 on %4 x %5")
        .arg(window.windowTitle())
        .arg(frame.width())
        .arg(frame.height())
        .arg(room.width())
        .arg(room.height());
}
} // namespace

// Qt Test runs the private slots in the order they are declared, so the screen itself is checked
// before the windows are measured on it.
class FitTest : public QObject {
    Q_OBJECT
private slots:
    void theScreenIsTheOneAsked() {
        // An unset variable splits into one empty part, so the size check stops the test before
        // asked[1] is read.
        const QStringList asked = qEnvironmentVariable("AMPLIKO_FIT_SCREEN").split('x');
        QCOMPARE(asked.size(), qsizetype(2));
        const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
        const QSize logical = QGuiApplication::primaryScreen()->size();
        // Logical sizes are whole numbers, so scaling back may miss by up to one logical pixel.
        // For 1366 at 1.5, a logical width of 911 gives 1366.5, which is 0.5 off and within 1.51.
        QVERIFY(std::abs(logical.width() * scale - asked[0].toDouble()) < scale + 0.01);
        QVERIFY(std::abs(logical.height() * scale - asked[1].toDouble()) < scale + 0.01);
    }

    void everyDialogAndWindowFits() {
        // Declared first and so destroyed last, after the project and windows that were given
        // paths inside it.
        QTemporaryDir home;
        TAssemblyProject project(nullptr, home.path().toStdString());
        ampliko::CreateTestDataSet(project);
        project.MinOverlap = 8;
        ampliko::Bit4kmerAssemble(project, project);
        // The contig editor below opens contig 0, so there must be one.
        QVERIFY(!project.Contig.empty());
        TBaseColorTable palette = project.BaseColors;
        QStringList misfits;
        // Below 800 x 500 (a laptop at 200 %) only the windows built to scroll are held to it.
        const QSize room = QGuiApplication::primaryScreen()->availableSize();
        // Sizes are logical: 1280x800 at scale 2 leaves at most 640 x 400, which counts as small.
        const bool small = room.width() < 800 || room.height() < 500;
        const QString suffix =
            "-at-" + qEnvironmentVariable("AMPLIKO_FIT_SCREEN") + "-" + qEnvironmentVariable("QT_SCALE_FACTOR", "1") + ".png";
        // Misfits are collected rather than failing at once, so one run can name several windows.
        // The picture is taken before hiding and is named after the window's class.
        auto check = [&misfits, &suffix](QWidget& w) {
            if (const QString m = Misfit(w); !m.isEmpty()) misfits << m;
            w.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/" + w.metaObject()->className() + suffix);
            w.hide();
        };
        // On a small screen the window is still shown and hidden, but neither measured nor
        // pictured.
        auto checkUnlessSmall = [&](QWidget& w) {
            if (!small) return check(w);
            w.show();
            w.hide();
        };
        TAssemblyForm assembly;
        check(assembly);
        TTrimForm trim(project);
        checkUnlessSmall(trim);
        TEditPrimerVectorForm primer;
        checkUnlessSmall(primer);
        TSearchForm search;
        check(search);
        TConfigurationForm configuration(palette);
        check(configuration);
        TProjectInfoForm info;
        check(info);
        TSpecimenResultsForm specimens;
        check(specimens);
        TVariantsForm variants;
        check(variants);
        TGenomeEditingForm editing;
        check(editing);
        TProgressForm progress;
        check(progress);
        TUpdaterForm updater(TUpdateSettings{}, home.filePath("ampliko"), home.filePath("data"));
        check(updater);
        TProgramPreferences preferences;
        // Larger than a screen such as 1280x800, so the check there fails if the contig editor
        // opens at this stored size unchanged.
        preferences.ContigEditorSize = {3000, 2000};
        TContigEditForm contig(project, 0, preferences);
        check(contig);
        TSingleSequenceEditForm sequence(project, 0, preferences);
        check(sequence);
        TForm1 main(home.filePath("main").toStdString());
        check(main);
        // Owner-drawn lists paint at the screen's pixel ratio, not as a scaled-up picture.
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Repaint first, so that the picture read next was drawn for the window as now shown.
        main.Ui().NavigatorNBTreeView->RePaint();
        const QImage& drawn = main.Ui().NavigatorNBTreeView->TreeViewImage()->Picture;
        const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
        QCOMPARE(drawn.devicePixelRatio(), scale);
        // The picture is counted in device pixels: a view 200 wide at scale 1.5 needs 300.
        QCOMPARE(drawn.width(), qRound(main.Ui().NavigatorNBTreeView->TreeViewImage()->width() * scale));
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("; ")));
        // The assembly dialog's settings scroll where the screen is low; its buttons stay in view.
        assembly.show();
        QVERIFY(QTest::qWaitForWindowExposed(&assembly));
        for (QPushButton* b : assembly.findChildren<QPushButton*>()) {
            // The button's corner is translated into the dialog's coordinates, since its own
            // position is relative to its direct parent.
            const QRect shown(b->mapTo(&assembly, QPoint(0, 0)), b->size());
            QVERIFY2(assembly.rect().contains(shown), qPrintable(b->text()));
            // Lying inside the dialog's rectangle is not enough, as a button within a scroll area
            // could be scrolled away. The walk up the parents rules that out.
            for (QWidget* w = b; w; w = w->parentWidget()) QVERIFY(!qobject_cast<QScrollArea*>(w));
        }
        // A wrapped label needs more height as it gets narrower; one needing 48 pixels but given
        // 32 would have its text cut off.
        for (QLabel* l : assembly.findChildren<QLabel*>())
            if (l->wordWrap()) QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(l->text()));
        QVERIFY(assembly.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/assembly-at-" +
                                     qEnvironmentVariable("AMPLIKO_FIT_SCREEN") + "-" +
                                     qEnvironmentVariable("QT_SCALE_FACTOR", "1") + ".png"));
    }
};

QTEST_MAIN(FitTest)
#include "FitTest.moc"
