#include "SkipOrFail.h"
#include "app/NB_MainWindow.h"
#include "updater/NB_UpdaterForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace ampliko;

namespace {
bool Run(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Write(const QString& file, const QByteArray& content) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray Read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Against a local HTTPS server with a certificate made here and releases made by the release
// script and signed with the minisign tool: the check, the window, the verified installation,
// and what a hostile server tries.
class UpdaterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        for (const char* tool : {"openssl", "minisign", "python3"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) QSKIP_OR_FAIL(QString(tool) + " is not installed");
        const QString dir = Work.path();
        QVERIFY(Run("openssl",
                    {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "tls.key", "-out", "tls.pem", "-days", "2",
                     "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                    dir));
        QVERIFY(Run("minisign", {"-G", "-W", "-p", "release.pub", "-s", "release.key"}, dir));
        QVERIFY(Run("minisign", {"-G", "-W", "-p", "other.pub", "-s", "other.key"}, dir));
        Server.start("python3", {QFINDTESTDATA("https_server.py"), dir + "/www", dir + "/tls.pem", dir + "/tls.key"});
        QVERIFY(Server.waitForReadyRead(20000));
        Base = "http://127.0.0.1:" + QString::fromLatin1(Server.readLine().trimmed()); // turned to https
        Settings = {Base, dir + "/tls.pem", dir + "/release.pub", true, true, 60};

        QVERIFY(MakeRelease("ampliko", "9.0.0", "release.key", {{"program/plugins/tool.so", "a plug-in"}},
                            {"--info", "Better[br]faster", "--sign-files"}));
        QVERIFY(MakeRelease("older", "0.0.1", "release.key")); // signed, but not newer
        QVERIFY(MakeRelease("other", "9.0.0", "other.key"));   // signed by another key
        // A release's document with a newer version put in, and its old signature.
        const QString updates = dir + "/www/download/update/";
        Write(updates + "unsigned.xml", Read(updates + "ampliko.xml").replace("9.0.0", "99.0"));
        QVERIFY(QFile::copy(updates + "ampliko.xml.minisig", updates + "unsigned.xml.minisig"));
        // The database served as the program.
        QVERIFY(MakeRelease("swap", "9.0.0", "release.key"));
        const QString swapped = dir + "/www/swap-9.0.0/program/swap";
        QFile::remove(swapped);
        QVERIFY(QFile::copy(dir + "/www/swap-9.0.0/data/VectorPrimerDatabase.xml", swapped));
        // A file changed after the release was made, keeping its size.
        QVERIFY(MakeRelease("tampered", "9.0.0", "release.key"));
        Write(dir + "/www/tampered-9.0.0/program/tampered", "NEW tampered");
        // The program listed twice, signed as it stands.
        QVERIFY(MakeRelease("twice", "9.0.0", "release.key"));
        QByteArray twice = Read(updates + "twice.xml");
        const qsizetype line = twice.indexOf("  <file");
        twice.insert(line, twice.mid(line, twice.indexOf('\n', line) + 1 - line));
        Write(updates + "twice.xml", twice);
        QVERIFY(Run("minisign", {"-S", "-s", dir + "/release.key", "-m", updates + "twice.xml"}, dir));
        // A file whose destination is a folder with files in it.
        QVERIFY(MakeRelease("folder", "9.0.0", "release.key", {{"program/plugins", "a file"}}));
        QVERIFY(MakeRelease("slow", "9.0.0", "release.key", {{"program/big.bin", QByteArray(400000, 'b')}}));
        // A release that names the program's backup: the install keeps the old program there.
        QVERIFY(MakeRelease("backup", "9.0.0", "release.key", {{"program/backup.bak", "a release's own backup"}}));
        for (const char* hostile : {"trickle", "endless", "stall"}) Write(updates + hostile + ".xml", "served otherwise");
    }

    void cleanupTestCase() {
        Server.kill();
        Server.waitForFinished();
    }

    void newerReleaseIsVerifiedAndInstalled() {
        const QString program = Folder("prog") + "/ampliko", data = Folder("data");
        Write(program, "old program");
        QFile::setPermissions(program,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        TUpdaterForm form(Settings, program, data);
        QVERIFY(form.Offer(Check(program), "0.1.0.1"));
        QCOMPARE(form.windowTitle(), QString("Ampliko Updater"));
        QCOMPARE(form.StepMemo->toPlainText(), QString("Better\nfaster"));
        QCOMPARE(form.SizeLabel->text(), QString("Download size: 0.0 kb")); // 11 + 9 + 20 bytes
        QVERIFY(!form.InstallButton->isHidden());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/updater.png"));
        QString restarted;
        QStringList dataFiles;
        form.Restart = [&restarted](const QString& p) {
            restarted = p;
            return true;
        };
        form.DataFilesInstalled = [&dataFiles](const QStringList& files) { dataFiles = files; };
        form.InstallNow();
        QCOMPARE(Read(program), QByteArray("new ampliko"));
        QVERIFY2(QFileInfo(program).permissions() & QFile::ExeOwner, "the program stays executable");
        QCOMPARE(Read(program + ".bak"), QByteArray("old program"));
        QCOMPARE(Read(QFileInfo(program).absolutePath() + "/plugins/tool.so"), QByteArray("a plug-in"));
        QCOMPARE(Read(data + "/VectorPrimerDatabase.xml"), QByteArray("<clippingrecordset/>"));
        QCOMPARE(dataFiles, QStringList{QDir(data).canonicalPath() + "/VectorPrimerDatabase.xml"});
        QCOMPARE(restarted, QFileInfo(program).absoluteFilePath());
        QCOMPARE(form.ProgressBar1->value(), 100);
        QVERIFY(NoStagingLeft(program, data));
    }

    // Nothing is offered from a document that is not signed by the release key, nor a signed
    // release that is not newer, nor from a server that fails, trickles or never ends.
    void refusedReleasesShowNoWindow() {
        struct TCase {
            const char* Name;
            const char* Problem; // what the check says, when it got the document
        };
        const TCase cases[] = {{"older", ""},
                               {"other", "not signed by the release key"},
                               {"unsigned", "not signed by the release key"},
                               {"error", ""},
                               {"missing", ""},
                               {"trickle", ""},
                               {"endless", ""}};
        TUpdateSettings quick = Settings;
        quick.CheckSeconds = 3;
        for (const TCase& c : cases) {
            const QString program = Folder("prog3") + "/" + c.Name;
            QElapsedTimer clock;
            clock.start();
            const TUpdateInfo info = Check(program, quick);
            QVERIFY2(clock.elapsed() < 10000, c.Name);
            QVERIFY2(QString::fromStdString(info.Problem).contains(c.Problem), c.Name);
            TUpdaterForm form(quick, program, Folder("data3"));
            QVERIFY2(!form.Offer(info, "0.1.0.1"), c.Name);
        }
    }

    // A release whose file is not the one listed, that lists a destination twice, or whose file
    // would replace a folder installs nothing, and the window says why.
    void hostileReleasesInstallNothing() {
        struct TCase {
            const char *Name, *Reason;
        };
        for (const TCase& c : {TCase{"swap", "program/swap: more than the 8 bytes the release lists"},
                               {"tampered", "program/tampered: the file is not the one the release lists"},
                               {"twice", "as the destination of two files"},
                               {"folder", "is a folder"},
                               {"backup", "is where the install keeps the program it replaces"}}) {
            const QString program = Folder(QString("prog-") + c.Name) + "/" + c.Name, data = Folder(QString("data-") + c.Name);
            Write(program, "old program");
            Write(QFileInfo(program).absolutePath() + "/plugins/kept.so", "kept");
            TUpdaterForm form(Settings, program, data);
            QVERIFY2(form.Offer(Check(program), "0.1.0.1"), c.Name);
            bool restarted = false;
            form.Restart = [&restarted](const QString&) { return restarted = true; };
            form.InstallNow();
            QVERIFY2(form.StepMemo->toPlainText().contains(c.Reason), qPrintable(form.StepMemo->toPlainText()));
            QVERIFY(form.StepMemo->isVisibleTo(&form));
            QCOMPARE(form.RemindButton->text(), QString("&Close"));
            QVERIFY(form.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/updater-refused-" + c.Name + ".png"));
            QCOMPARE(Read(program), QByteArray("old program"));
            QVERIFY(!QFile::exists(data + "/VectorPrimerDatabase.xml"));
            QVERIFY(!restarted);
            QVERIFY(NoStagingLeft(program, data));
        }
    }

    // Escape or closing the window while a file arrives cancels: the transfer stops, nothing is
    // installed, nothing is left behind, and only then does the window close.
    void closingDuringDownloadCancels() {
        const QString program = Folder("prog-slow") + "/slow", data = Folder("data-slow");
        Write(program, "old program");
        auto* form = new TUpdaterForm(Settings, program, data);
        form->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TUpdaterForm> alive(form);
        QVERIFY(form->Offer(Check(program), "0.1.0.1"));
        form->show();
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(1000, form, [form] { QTest::keyClick(form, Qt::Key_Escape); });
        QTimer::singleShot(1200, form, [form] { form->close(); });
        form->InstallNow();
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(alive && !alive->isVisible());
        QTRY_VERIFY(!alive); // deleted once the install has ended
        QCOMPARE(Read(program), QByteArray("old program"));
        QVERIFY(NoStagingLeft(program, data));
    }

    // A server that stops sending is named as such, and a disk that fills up says so: neither is
    // something the user cancelled.
    void failuresSayWhatHappened() {
        TUpdateSettings stalling = Settings;
        stalling.StallSeconds = 1;
        TUpdateClient client(stalling);
        QString error;
        QVERIFY(client.Get(Base + "/download/update/stall.xml", &error, TUpdateClient::kDocumentLimit).isEmpty());
        QCOMPARE(error, QString("the server sent nothing for 1 s"));
        error.clear();
        QVERIFY(!client.Download(Base + "/ampliko-9.0.0/program/ampliko", "/dev/full", 100, &error));
        QCOMPARE(error, QString("/dev/full: No space left on device"));
    }

    // Quitting ends a check at once, even one the server keeps alive.
    void quittingEndsTheCheck() {
        TMyOwnThread thread(Settings, Folder("prog4") + "/trickle");
        thread.start();
        QTest::qWait(500);
        QElapsedTimer clock;
        clock.start();
        thread.RequestStop();
        QVERIFY(thread.wait(5000));
        QVERIFY(clock.elapsed() < 2000);
    }

    // A database the release put into the data folder is read again, so the program's own copy,
    // saved at quit, does not replace it.
    void installedDataFilesAreReadAgain() {
        QTemporaryDir home;
        TForm1 w(home.path().toStdString());
        const QString data = QString::fromStdString(w.Project().ApplicationDataPath);
        Write(data + "VectorPrimerDatabase.xml",
              "<clippingrecordset><clippingrecord name=\"FromRelease\" type=\"primer\" sequence=\"ACGT\"/></clippingrecordset>");
        w.Updates().ReadInstalledDataFiles({QDir(data).canonicalPath() + "/VectorPrimerDatabase.xml"});
        const auto& records = w.Project().ClippingRecord;
        QVERIFY(std::any_of(records.begin(), records.end(), [](const TClippingRecord& r) { return r.cs_name == "FromRelease"; }));
    }

    // Without a server nothing is asked; a program folder that cannot be written gets no
    // Install now and is told that the package manager updates it.
    void noServerNoRequestAndReadOnlyFolders() {
        QTemporaryDir home;
        TForm1 w(home.path().toStdString());
        TUpdateSettings none = Settings;
        none.Server.clear();
        w.Updates().Start(none);
        QVERIFY(!w.Updates().Running());

        const QString program = Folder("readonly") + "/ampliko";
        Write(program, "old program");
        QFile::setPermissions(QFileInfo(program).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
        TUpdaterForm form(Settings, program, Folder("data4"));
        // Root may write anywhere: as root the folder is asked as its owner would find it.
        if (::geteuid() == 0)
            form.FolderWritable = [](const QString& folder) { return bool(QFileInfo(folder).permissions() & QFile::WriteOwner); };
        QVERIFY(!form.CanInstall());
        QVERIFY(form.Offer(Check(QFileInfo(program).absolutePath() + "/ampliko"), "0.1.0.1"));
        QVERIFY(form.InstallButton->isHidden());
        QVERIFY(form.StepMemo->toPlainText().contains("package manager"));
    }

private:
    // A release of `name` by the release script: program/<name> and the database, and `extra`.
    bool MakeRelease(const QString& name, const QString& version, const QString& key,
                     const QList<QPair<QString, QByteArray>>& extra = {}, const QStringList& options = {}) {
        const QString source = Work.path() + "/src-" + name;
        Write(source + "/program/" + name, "new " + name.toUtf8());
        Write(source + "/data/VectorPrimerDatabase.xml", "<clippingrecordset/>");
        for (const auto& [file, content] : extra) Write(source + "/" + file, content);
        return Run(
            "python3",
            QStringList{QString(QT_TESTCASE_SOURCEDIR) + "/../../scripts/make-release.py", "--program", name} + options +
                QStringList{source, version, Base + "/" + name + "-" + version, Work.path() + "/" + key, Work.path() + "/www"},
            Work.path());
    }
    TUpdateInfo Check(const QString& program) { return Check(program, Settings); }
    TUpdateInfo Check(const QString& program, const TUpdateSettings& settings) {
        TMyOwnThread thread(settings, program);
        thread.start();
        if (!thread.wait(60000)) qFatal("the update check did not end");
        return thread.Result;
    }
    QString Folder(const QString& name) {
        QDir().mkpath(Work.path() + "/" + name);
        return Work.path() + "/" + name;
    }
    static bool NoStagingLeft(const QString& program, const QString& data) {
        for (const QString& folder : {QFileInfo(program).absolutePath(), QFileInfo(program).absolutePath() + "/plugins", data})
            if (!QDir(folder).entryList({".ampliko-update*"}, QDir::AllEntries | QDir::Hidden).isEmpty()) return false;
        return true;
    }

    QTemporaryDir Work;
    QProcess Server;
    QString Base;
    TUpdateSettings Settings;
};

QTEST_MAIN(UpdaterTest)
#include "UpdaterTest.moc"
