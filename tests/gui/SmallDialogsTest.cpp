#include "RecordingDialogs.h"
#include "app/NB_GuiHost.h"
#include "app/NB_SmallDialogs.h"
#include "widgets/NB_Fonts.h"
#include "widgets/NB_ProgressForm.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace ampliko;

namespace {
// QVERIFY leaves only the function it stands in: a failed save marks the test as failed, but the
// caller carries on with its next line.
void SaveScreenshot(QWidget& w, const QString& name) {
    QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
    QVERIFY(w.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/" + name + ".png"));
}
} // namespace

class SmallDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void fontsMapToTheDesktopFont() {
        QFont tahoma("Tahoma");
        QVERIFY(QFontInfo(tahoma).family().size() > 0);
        // Either the family is installed or a substitute is registered; which of the two holds
        // depends on the machine.
        QVERIFY(QFontDatabase::hasFamily("Tahoma") || !QFont::substitutes("Tahoma").isEmpty());
    }

    void progressTexts() {
        // 3,723,500 ms is 3600 + 120 + 3 seconds plus half a second, which is dropped and not
        // rounded up.
        QCOMPARE(FormatProgressElapsed(3723500), QString("1h : 2m : 3s"));
        QCOMPARE(FormatProgressElapsed(999), QString("0h : 0m : 0s"));
        // 7.25 lies exactly between two tenths and must go up; rounding halves to the even digit
        // would give 7.2.
        QCOMPARE(FormatProgressPercent(7.25f), QString("7.3 %"));
        QCOMPARE(FormatProgressPercent(42.0f), QString("42.0 %"));
    }

    // A progress call reports true once Cancel has been pressed, and the caller is expected to
    // stop on it. The request lasts until ResumeAfterCancel clears it, after which the same window
    // can report progress again.
    void progressWindowCancel() {
        TProgressForm form;
        QCOMPARE(form.windowTitle(), QString("Progress"));
        form.CreateAndShow();
        QVERIFY(!form.ShowProgessCheckCancelAction("Step 2/4: Laying out 9 samples", 33.3f, "Number of overlaps: 5"));
        // The seconds are left open, since a slow machine may need more than one to get here.
        QVERIFY(form.windowTitle().startsWith("Elapsed Time: 0h : 0m : "));
        SaveScreenshot(form, "progress");
        auto* cancel = form.findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QString("&Cancel"));
        cancel->click();
        QVERIFY(form.ShowProgessCheckCancelAction("Step 3/4", 50, ""));
        QVERIFY(!form.isVisible());
        form.ResumeAfterCancel();
        QVERIFY(!form.ShowProgessCheckCancelAction("Step 3/4", 60, ""));
    }

    // The engine's progress reaches the window with its fraction, not cut to a whole percent.
    void hostProgressShowsTheFraction() {
        TGuiHost host;
        auto progress = host.CreateProgress("Assembly");
        QVERIFY(!progress->Update("Step 1/4: Preparing samples", 100.0 / 3, ""));
        QStringList shown;
        // The host does not hand out its window, so it is looked up among the top-level widgets;
        // hidden ones are passed over.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TProgressForm*>(w); form && form->isVisible())
                for (QLabel* l : form->findChildren<QLabel*>()) shown << l->text();
        QVERIFY2(shown.contains("33.3 %"), qPrintable(shown.join(" | ")));
    }

    void configurationResetThenCancelKeepsDefaults() {
        TBaseColorTable palette = DefaultBaseColors();
        palette[8] = 0x123456;
        TConfigurationForm form(palette);
        // The form numbers the letters 0 to 3 while the palette is indexed by base code: letter 0
        // is code 8, and letter 3, the T, is code 1.
        QCOMPARE(form.LetterColor(0), ColorOfValue(0x123456));
        TRecordingDialogs dialogs;
        dialogs.Colour = QColor(10, 20, 30);
        QList<QLabel*> labels = form.findChildren<QLabel*>();
        QLabel* letterT = nullptr;
        for (QLabel* l : labels)
            if (l->text() == " T ") letterT = l;
        QVERIFY(letterT);
        QTest::mouseClick(letterT, Qt::LeftButton);
        QCOMPARE(form.LetterColor(3), QColor(10, 20, 30));
        SaveScreenshot(form, "configuration");
        form.ResetToDefaults();
        form.reject();
        // The reset writes to the caller's palette at once, so rejecting the form afterwards does
        // not bring 0x123456 back.
        QCOMPARE(palette, DefaultBaseColors());
        QCOMPARE(form.LetterColor(3), ColorOfValue(255));
        dialogs.Colour = QColor(1, 2, 3);
        QTest::mouseClick(letterT, Qt::LeftButton);
        // A colour picked by a click reaches the palette through this call.
        form.GetParameters();
        QCOMPARE(palette[1], ValueOfColor(QColor(1, 2, 3)));
    }

    void splashVersion() {
        // The last number becomes the build and the three before it the version. A text with too
        // few parts gives two empty strings.
        const auto [version, build] = SplitVersionText("1.0.2.345");
        QCOMPARE(version, QString("Version 1.0.2"));
        QCOMPARE(build, QString("[Build 345]"));
        QVERIFY(SplitVersionText("1").first.isEmpty());
        QVERIFY(SplitVersionText("1").second.isEmpty());
        TSplashScreen splash;
        QCOMPARE(splash.size(), QSize(407, 245));
        SaveScreenshot(splash, "splash");
    }

    void projectInformation() {
        TProjectInfoForm form;
        QCOMPARE(form.windowTitle(), QString("Project information"));
        form.ProjectNameEdit->setText("Plate 7");
        form.InfoMemo->setPlainText("Samples: 96\nContigs: 12");
        SaveScreenshot(form, "projectinfo");
        // The figures cannot be typed over; the comments can; OK accepts what was typed.
        QTest::keyClicks(form.InfoMemo, "x");
        QCOMPARE(form.InfoMemo->toPlainText(), QString("Samples: 96\nContigs: 12"));
        QTest::keyClicks(form.CommentsMemo, "checked");
        QCOMPARE(form.CommentsMemo->toPlainText(), QString("checked"));
        QPushButton* ok = nullptr;
        // The button is found by its caption, including the & that marks its shortcut letter.
        for (QPushButton* b : form.findChildren<QPushButton*>())
            if (b->text() == "&OK") ok = b;
        QVERIFY(ok);
        ok->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(SmallDialogsTest)
#include "SmallDialogsTest.moc"
