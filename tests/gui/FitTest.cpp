// Every dialog and window on a 1280 × 800 laptop screen at scale 1.5 (run with that screen and
// QT_SCALE_FACTOR=1.5): each fits the screen's free area, so its buttons can be reached.
#include "app/NB_AssemblyForm.h"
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

#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Shows the window and reports where it does not fit its screen's free area.
QString Misfit(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return window.windowTitle() + ": not shown";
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

class FitTest : public QObject {
    Q_OBJECT
private slots:
    void theScreenIsALaptopAtScale1_5() {
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(853, 533)); // 1280 x 800 device pixels
    }

    void everyDialogAndWindowFits() {
        QTemporaryDir home;
        TAssemblyProject project(nullptr, home.path().toStdString());
        ampliko::CreateTestDataSet(project);
        project.MinOverlap = 8;
        ampliko::Bit4kmerAssemble(project);
        QVERIFY(!project.Contig.empty());
        TBaseColorTable palette = project.BaseColors;
        QStringList misfits;
        auto check = [&misfits](QWidget& w) {
            if (const QString m = Misfit(w); !m.isEmpty()) misfits << m;
            w.hide();
        };
        TAssemblyForm assembly;
        check(assembly);
        TTrimForm trim(project);
        check(trim);
        TEditPrimerVectorForm primer;
        check(primer);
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
        TProgressForm progress;
        check(progress);
        TUpdaterForm updater(TUpdateSettings{}, home.filePath("ampliko"), home.filePath("data"));
        check(updater);
        project.ContigEditorSize = {3000, 2000};
        TContigEditForm contig(project, 0);
        check(contig);
        TSingleSequenceEditForm sequence(project, 0);
        check(sequence);
        TForm1 main(home.filePath("main").toStdString());
        check(main);
        // Owner-drawn lists paint at the screen's pixel ratio, not as a scaled-up picture.
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.NavigatorNBTreeView->RePaint();
        const QImage& drawn = main.NavigatorNBTreeView->TreeViewImage()->Picture;
        QCOMPARE(drawn.devicePixelRatio(), 1.5);
        QCOMPARE(drawn.width(), qRound(main.NavigatorNBTreeView->TreeViewImage()->width() * 1.5));
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("; ")));
        // The assembly dialog's content scrolls to its buttons on this screen.
        QVERIFY(assembly.height() < TAssemblyForm::kHeight);
        assembly.show();
        QVERIFY(QTest::qWaitForWindowExposed(&assembly));
        QVERIFY(assembly.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/assembly-at-1.5.png"));
    }
};

QTEST_MAIN(FitTest)
#include "FitTest.moc"
