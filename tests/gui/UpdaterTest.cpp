#include "app/NB_MainWindow.h"
#include "updater/NB_UpdaterForm.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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

// Against a local HTTPS server with a certificate made here and releases signed with the
// minisign tool: the check, the window, the verified installation, and what is refused.
class UpdaterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        for (const char* tool : {"openssl", "minisign", "python3"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) QSKIP(qPrintable(QString(tool) + " is not installed"));
        const QString dir = Work.path();
        QVERIFY(Run("openssl",
                    {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "tls.key", "-out", "tls.pem", "-days", "2",
                     "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                    dir));
        QVERIFY(Run("minisign", {"-G", "-W", "-p", "release.pub", "-s", "release.key"}, dir));
        const QString release = dir + "/www/rel/";
        Write(release + "bin/ampliko", "new program");
        Write(release + "data/primers.xml", "<clippingrecordset/>");
        Write(release + "evil.txt", "outside");
        Write(release + "bad.bin", "as signed");
        for (const char* file : {"bin/ampliko", "data/primers.xml", "evil.txt", "bad.bin"})
            QVERIFY(Run("minisign", {"-S", "-s", dir + "/release.key", "-m", release + file}, dir));
        Write(release + "bad.bin", "changed after signing");

        Server.start("python3", {QFINDTESTDATA("https_server.py"), dir + "/www", dir + "/tls.pem", dir + "/tls.key"});
        QVERIFY(Server.waitForReadyRead(20000));
        const QString base = "http://127.0.0.1:" + QString::fromLatin1(Server.readLine().trimmed()); // turned to https
        Settings = {base, dir + "/tls.pem", dir + "/release.pub", true, true};
        const QString rel = base + "/rel";
        Write(dir + "/www/download/update/ampliko.xml",
              ("<update><release version=\"9.0.0\" info=\"Better[br]faster\"/><baseurl path=\"" + rel +
               "/\"/><file name=\"bin/ampliko\" destdir=\"[applicationpath]\"/><file name=\"data/primers.xml\"/>"
               "<file name=\"evil.txt\" destdir=\"[applicationdatapath]/../outside\"/></update>")
                  .toUtf8());
        Write(dir + "/www/download/update/tampered.xml",
              ("<update><release version=\"9.0.0\"/><baseurl path=\"" + rel +
               "\"/><file name=\"data/primers.xml\"/><file name=\"bad.bin\" destdir=\"[applicationpath]\"/></update>")
                  .toUtf8());
        Write(dir + "/www/download/update/older.xml",
              ("<update><release version=\"0.0.9\"/><baseurl path=\"" + rel + "\"/><file name=\"evil.txt\"/></update>").toUtf8());
    }

    void cleanupTestCase() {
        Server.kill();
        Server.waitForFinished();
    }

    void newerReleaseIsVerifiedAndInstalled() {
        const QString program = Folder("prog") + "/ampliko", data = Folder("data");
        Write(program, "old program");
        TUpdaterForm form(Settings, program, data);
        QVERIFY(form.Offer(Check(program), "0.1.0.1"));
        QCOMPARE(form.windowTitle(), QString("Ampliko Updater"));
        QCOMPARE(form.StepMemo->toPlainText(), QString("Better\nfaster"));
        QVERIFY(form.SizeLabel->text().startsWith("Download size: 0.0 kb")); // 11 + 20 + 7 bytes
        QVERIFY(!form.InstallButton->isHidden());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/updater.png"));
        QString restarted;
        form.Restart = [&restarted](const QString& p) { restarted = p; };
        form.InstallNow();
        QCOMPARE(Read(program), QByteArray("new program"));
        QCOMPARE(Read(program + ".bak"), QByteArray("old program"));
        QCOMPARE(Read(data + "/primers.xml"), QByteArray("<clippingrecordset/>"));
        QVERIFY(!QFile::exists(Work.path() + "/outside/evil.txt"));
        QCOMPARE(restarted, QFileInfo(program).absoluteFilePath());
        QCOMPARE(form.ProgressBar1->value(), 100);
    }

    void aTamperedFileInstallsNothing() {
        const QString program = Folder("prog2") + "/tampered", data = Folder("data2");
        Write(program, "old program");
        TUpdaterForm form(Settings, program, data);
        QVERIFY(form.Offer(Check(program), "0.1.0.1"));
        bool restarted = false;
        form.Restart = [&restarted](const QString&) { restarted = true; };
        form.InstallNow();
        QVERIFY2(!QFile::exists(data + "/primers.xml"), "the good file of that release is not installed either");
        QVERIFY(!QFile::exists(QFileInfo(program).absolutePath() + "/bad.bin"));
        QCOMPARE(Read(program), QByteArray("old program"));
        QVERIFY(!restarted);
        QCOMPARE(QDir(QFileInfo(program).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 1);
    }

    void olderReleaseOrServerErrorShowsNoWindow() {
        for (const char* name : {"older", "error", "missing"}) {
            const QString program = Folder("prog3") + "/" + name;
            TUpdaterForm form(Settings, program, Folder("data3"));
            QVERIFY2(!form.Offer(Check(program), "0.1.0.1"), name);
        }
    }

    // Without a server nothing is asked; a program folder that cannot be written gets no
    // Install now and is told that the package manager updates it.
    void noServerNoRequestAndReadOnlyFolders() {
        QTemporaryDir home;
        TForm1 w(home.path().toStdString());
        TUpdateSettings none = Settings;
        none.Server.clear();
        w.StartUpdateCheck(none);
        QVERIFY(w.UpdateThread.isNull());

        const QString program = Folder("readonly") + "/ampliko";
        Write(program, "old program");
        QFile::setPermissions(QFileInfo(program).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
        TUpdaterForm form(Settings, program, Folder("data4"));
        if (form.CanInstall()) QSKIP("running as a user who can write anywhere");
        QVERIFY(form.Offer(Check(QFileInfo(program).absolutePath() + "/ampliko"), "0.1.0.1"));
        QVERIFY(form.InstallButton->isHidden());
        QVERIFY(form.StepMemo->toPlainText().contains("package manager"));
    }

private:
    TUpdateInfo Check(const QString& program) {
        TMyOwnThread thread(Settings, program);
        thread.start();
        if (!thread.wait(60000)) qFatal("the update check did not end");
        return thread.Result;
    }
    QString Folder(const QString& name) {
        QDir().mkpath(Work.path() + "/" + name);
        return Work.path() + "/" + name;
    }

    QTemporaryDir Work;
    QProcess Server;
    TUpdateSettings Settings;
};

QTEST_MAIN(UpdaterTest)
#include "UpdaterTest.moc"
