/*
 * Moves projects between disk and the one shared TAssemblyProject, and tracks in File,
 * LastProjectFolder and Changed where the project belongs and whether it has unsaved changes. The
 * Open command, recent projects and a recovered autosave go through OpenFiles, while dropped files
 * go straight to LoadFiles; both paths report through ShowLoaded. Saves the user asks for go
 * through SaveProjectAs, and KeepUnsavedWork writes its copy directly. File has to be set before
 * SetChanged is called, because the caption is built from it. Where the changed mark is to be
 * cleared, that comes after SetProjectHasBeenChanged, as the rebuild that follows a change sets
 * the mark.
 */
#include "app/NB_ProjectFiles.h"

#include "app/NB_StatusStrip.h"
#include "app/NB_StatusTexts.h"
#include "commands/NB_FormatRegistry.h"
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "persistence/NB_ProjectXML.h"

#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdio>

using namespace ampliko;

namespace {
constexpr size_t kMaximumSamples = 10'000'000;
const QString kCaption = "Ampliko - Sequence Assembler";

// Judges by the ending alone, in any case: "A.XML" counts as a project whatever it contains.
bool IsProjectFile(const QString& f) {
    return f.endsWith(".ampliko", Qt::CaseInsensitive) || f.endsWith(".xml", Qt::CaseInsensitive);
}
} // namespace

// The window is the QObject parent and deletes this object. The project, the recent list and the
// status strip are held by reference, so they must outlive it.
TProjectFiles::TProjectFiles(TAssemblyProject& project, std::vector<std::string>& recent, QMainWindow& window,
                             TStatusStrip& status)
    : QObject(&window), Project(project), RecentProjects(recent), Window(window), Status(status) {
    window.setWindowTitle(kCaption);
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

void TProjectFiles::ShowError(const QString& text) {
    QMessageBox::critical(&Window, "Ampliko", text);
}

// With File "/d/a.ampliko" and changes, the caption starts "a.ampliko* –"; without changes the
// star goes. A project without a file shows its ProjectName only while it has changes, otherwise
// the program's caption stands alone. SetProjectFile does not refresh the caption; the next call
// here does.
void TProjectFiles::SetChanged(bool changed) {
    Changed = changed;
    // The file's name with a mark while it has changes, before the program's own caption.
    const QString name = !File.isEmpty() ? QFileInfo(File).fileName()
                         : changed       ? QString::fromStdString(Project.ProjectName)
                                         : QString();
    Window.setWindowTitle(name.isEmpty() ? kCaption : name + (changed ? "*" : "") + " \u2013 " + kCaption);
}

QString TProjectFiles::WorkFolder() const {
    if (!LastProjectFolder.isEmpty()) return LastProjectFolder;
    const auto& recent = RecentProjects;
    return recent.empty() ? QString() : QFileInfo(QString::fromStdString(recent.front())).absolutePath();
}

QString TProjectFiles::AskSaveFile(const QString& title, const QString& filter, const QString& suffix, const QString& name) {
    const QString folder = WorkFolder();
    // A bare name is put into the work folder, so "x" with folder "/d" starts as "/d/x". An
    // absolute name, or any name when there is no work folder yet, is passed on unchanged.
    QFileDialog dialog(&Window, title, QFileInfo(name).isRelative() && !folder.isEmpty() ? QDir(folder).filePath(name) : name,
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

bool TProjectFiles::SaveProjectAs(const QString& name) {
    const QString file = AskSaveFile("Save project", "Ampliko projects (*.ampliko);;XML Files (*.xml)", "ampliko", name);
    if (file.isEmpty()) return false;
    try {
        // Both objects live only inside the try block, so they are gone before an error box opens
        // or the brief message is shown.
        TBusyCursor busy;
        TWorkStatus status(Status, "Saving " + file + " …");
        SaveXMLFile(Project, file.toStdString());
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
        return false;
    }
    // Reached only when the write succeeded. After a cancel or an error the file, the folder, the
    // recent list and the changed mark stay as they were.
    File = file;
    LastProjectFolder = QFileInfo(file).absolutePath();
    RememberRecentProject(RecentProjects, file.toStdString());
    SetChanged(false);
    Status.ShowBriefly("Saved to " + file);
    return true;
}

// Saving opens the dialog each time, even when File is set, and suggests the project's name rather
// than that of the file.
void TProjectFiles::SaveProject() {
    SaveProjectAs(QString::fromStdString(Project.ProjectName));
}

// A project without samples is never asked about, even when it is marked as changed. Closing the
// question with Escape counts as Cancel.
bool TProjectFiles::SettleUnsavedChanges() {
    if (!Changed || Project.Sample.empty()) return true;
    const auto answer = QMessageBox::question(&Window, "Please confirm", "Save changes to the project?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    return answer == QMessageBox::No || SaveProjectAs(QString::fromStdString(Project.ProjectName));
}

void TProjectFiles::NewProject() {
    if (!SettleUnsavedChanges()) return;
    // Sent while the project still holds its data, so windows showing it can close before Clear
    // empties what they refer to.
    emit ProjectClosing();
    Project.Clear();
    Project.SetProjectHasBeenChanged();
    File.clear();
    SetChanged(false);
}

// The name is appended without a separator, so ApplicationDataPath has to end with one.
QString TProjectFiles::AutosaveFile() const {
    return QString::fromStdString(Project.ApplicationDataPath) + "autosave.ampliko";
}

// Writes without asking and without touching File or the changed mark. Errors go to stderr instead
// of a message box, since this runs while the program is being ended.
void TProjectFiles::KeepUnsavedWork() {
    if (!(Changed || StartingUp) || Project.Sample.empty()) return;
    try {
        SaveXMLFile(Project, AutosaveFile().toStdString());
        // The file the work belongs to, so the recovered copy is offered for saving there.
        const std::string origin = AutosaveFile().toStdString() + ".origin";
        // A project without a file must also remove an older origin note, or the recovered copy
        // would take the name of a file it never belonged to.
        if (File.isEmpty())
            std::remove(origin.c_str());
        else
            WriteFileAtomically(origin, File.toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ampliko: the unsaved project could not be kept: %s\n", e.what());
    }
}

void TProjectFiles::OfferAutosave() {
    const QString file = AutosaveFile();
    if (!QFileInfo::exists(file)) return;
    const QString when = QFileInfo(file).lastModified().toString("yyyy-MM-dd hh:mm");
    const auto answer = QMessageBox::question(&Window, "Ampliko",
                                              "Ampliko was ended on " + when +
                                                  " before its project was saved. A copy was kept.\n\nOpen that copy now?",
                                              QMessageBox::Yes | QMessageBox::No);
    // Only an answer goes: a question closed by a signal (log-out) or a copy that would not
    // open keeps the copy for the next start.
    const QString origin = file + ".origin";
    if (answer == QMessageBox::No) {
        QFile::remove(file);
        QFile::remove(origin);
    } else if (answer == QMessageBox::Yes) {
        // OpenFiles returns nothing and shows its own errors, so a grown sample count is the sign
        // of success. If the count is the same, the copy stays on disk.
        const size_t before = Project.Sample.size();
        OpenFiles({file});
        if (Project.Sample.size() == before) return;
        // The copy is not the user's file: it takes the name of the file the work belonged to,
        // and saving asks where, starting in that file's folder.
        QString original;
        try {
            original = QString::fromStdString(ReadWholeFile(origin.toStdString()));
        } catch (const std::exception&) { // never saved: no name of its own
        }
        // Replaces what OpenFiles has just set: opened into an empty window, the autosave itself
        // would stand as the project's file.
        File = original;
        LastProjectFolder = original.isEmpty() ? QString() : QFileInfo(original).absolutePath();
        // The copy on disk is deleted next, so from here the work exists only in memory. The mark
        // makes closing ask about it and lets KeepUnsavedWork write it again.
        SetChanged(true);
        QFile::remove(file);
        QFile::remove(origin);
    }
}

TProjectFiles::TLoadResult TProjectFiles::LoadFiles(const QStringList& files) {
    TBusyCursor busy;
    TWorkStatus status(Status);
    TLoadResult result;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& f = files[i];
        // The file name is filled in last, so a "%1" inside it is not taken for a placeholder by a
        // later arg call.
        status.Show(QString("Loading file %1 of %2: %3").arg(i + 1).arg(files.size()).arg(QFileInfo(f).fileName()));
        try {
            // Has to be asked before the file is added, since afterwards it could be found because
            // of this very load. The flag adds 0 or 1 to Again, and only when the file loads.
            const bool again = FileIsInProject(Project, f.toStdString());
            // A file can fail in two ways: with a problem text, listed here behind the file's
            // name, or with an exception, whose text is listed as it comes. Either way the loop
            // goes on to the next file.
            const std::string problem = ImportProblem(AddAnyReadableFile(Project, f.toStdString()));
            if (!problem.empty())
                result.Failures << f + ": " + QString::fromStdString(problem);
            else
                result.Again += again;
        } catch (const std::exception& e) {
            result.Failures << QString::fromStdString(e.what());
        }
    }
    return result;
}

void TProjectFiles::ShowLoaded(const TLoadResult& loaded, size_t samplesBefore, qsizetype files) {
    // The sizes are unsigned, so min keeps the difference from wrapping: with 5 samples before and
    // 3 now it gives 3 - 3 = 0. The file count leaves out failures, so 3 files with 1 failure are
    // reported as 2.
    Status.ShowBriefly(LoadedText(Project.Sample.size() - std::min(samplesBefore, Project.Sample.size()),
                                  files - loaded.Failures.size(), loaded.Again));
    if (!loaded.Failures.isEmpty()) ShowError(loaded.Failures.join("\n\n"));
}

void TProjectFiles::OpenFiles(const QStringList& files) {
    // A saved project opened into an empty window is not a change that needs saving again.
    const bool wasEmpty = Project.Sample.empty();
    const bool onlyProjects = std::all_of(files.begin(), files.end(), IsProjectFile);
    const size_t before = Project.Sample.size();
    const TLoadResult loaded = LoadFiles(files);
    // Only opened files are cut to the most a project holds; dropped ones are taken whole.
    if (Project.Sample.size() > kMaximumSamples) Project.Sample.resize(kMaximumSamples);
    // The last existing project file in the list decides the work folder, whether or not it
    // loaded.
    for (const QString& f : files)
        if (IsProjectFile(f) && QFileInfo::exists(f)) LastProjectFolder = QFileInfo(f).absolutePath();
    Project.SetProjectHasBeenChanged({chSamples | chContigs});
    if (wasEmpty && onlyProjects && loaded.Failures.isEmpty()) {
        // Several projects opened together belong to no single file, so File is left alone and
        // only the changed mark is cleared.
        if (files.size() == 1) {
            File = QFileInfo(files.front()).absoluteFilePath();
            RememberRecentProject(RecentProjects, File.toStdString());
        }
        SetChanged(false);
    }
    ShowLoaded(loaded, before, files.size());
}

// Returning true keeps the event from the window's own handlers. Drag enters and drops end here,
// and everything else passes through.
bool TProjectFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &Window) return false;
    if (event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
        return true;
    }
    if (event->type() != QEvent::Drop) return false;
    QStringList files;
    // Links that are not local files are skipped without a message.
    for (const QUrl& url : static_cast<QDropEvent*>(event)->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    // Unlike OpenFiles, a drop leaves File, LastProjectFolder and the recent list alone, even when
    // a project file is dropped into an empty window.
    const size_t before = Project.Sample.size();
    const TLoadResult loaded = LoadFiles(files);
    Project.SetProjectHasBeenChanged({chSamples | chContigs});
    ShowLoaded(loaded, before, files.size());
    return true;
}

void TProjectFiles::UpdateRecentMenu(QMenu& menu) {
    // Clearing deletes the actions the menu owns, and their connections go with them, so the menu
    // can be refilled any number of times.
    menu.clear();
    int k = 0;
    for (const std::string& file : RecentProjects) {
        const QString path = QString::fromStdString(file);
        QAction* a = menu.addAction(QString("&%1 %2").arg(++k).arg(QFileInfo(path).fileName()));
        a->setToolTip(path);
        a->setStatusTip(path);
        // The path is captured by copy, because opening a project can change the recent list while
        // the menu entry still exists.
        connect(a, &QAction::triggered, this, [this, path] { OpenRecentProject(path); });
    }
    if (k == 0) menu.addAction("(none yet)")->setEnabled(false);
}

void TProjectFiles::OpenRecentProject(const QString& file) {
    if (!QFileInfo::exists(file)) {
        auto& recent = RecentProjects;
        recent.erase(std::remove(recent.begin(), recent.end(), file.toStdString()), recent.end());
        return ShowError("The project file \"" + file + "\" is no longer there.");
    }
    // A recent project replaces what is open, after the question about unsaved work.
    if (!Project.Sample.empty()) {
        // NewProject does not say whether it went through, so samples still present mean the user
        // cancelled or the save failed. Starting from an empty project also lets OpenFiles adopt
        // the file as the project's own.
        NewProject();
        if (!Project.Sample.empty()) return;
    }
    OpenFiles({file});
}

void TProjectFiles::OpenCommand() {
    const QStringList files =
        QFileDialog::getOpenFileNames(&Window, "Open", WorkFolder(), QString::fromStdString(OpenDialogFilter()));
    // A cancelled dialog gives an empty list and changes nothing.
    if (!files.isEmpty()) OpenFiles(files);
}
