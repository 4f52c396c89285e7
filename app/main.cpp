// The program: the main window, shown after the start-up batch flow.
#include "app/NB_MainWindow.h"
#include "app/NB_Signals.h"
#include "updater/NB_UpdateInstall.h"
#include "widgets/NB_Fonts.h"
#include "widgets/NB_Icons.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

using namespace ampliko;

int main(int argc, char** argv) {
    // Answered before any window system is needed, so it works on a machine without a display.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--version") {
            std::printf("ampliko %s\n", AMPLIKO_VERSION);
            return 0;
        }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ampliko");
    QApplication::setWindowIcon(ApplicationIcon());
    InstallFontSubstitutions();
    QStringList arguments = QApplication::arguments().mid(1);
    // --data-dir DIR keeps every per-user file in DIR for this run; otherwise the desktop's
    // data and configuration folders are used.
    std::string dataPath;
    if (const qsizetype at = arguments.indexOf("--data-dir"); at >= 0 && at + 1 < arguments.size()) {
        dataPath = arguments[at + 1].toStdString();
        arguments.remove(at, 2);
    }
    // Update settings of one run: --update-server URL, --update-ca FILE, --update-key FILE.
    std::vector<std::pair<QString, QString>> updateOptions;
    for (const char* option : {"--update-server", "--update-ca", "--update-key"})
        if (const qsizetype at = arguments.indexOf(option); at >= 0 && at + 1 < arguments.size()) {
            updateOptions.emplace_back(option, arguments[at + 1]);
            arguments.remove(at, 2);
        }
    const bool verbose = arguments.removeAll("--verbose") > 0;
    // Before anything reads the program's files: an update a kill interrupted is undone.
    std::string recovered;
    try {
        recovered = RecoverInterruptedInstall(QApplication::applicationDirPath().toStdString(),
                                              dataPath.empty() ? DefaultApplicationDataPath() : dataPath);
    } catch (const std::exception&) { // no home folder: the window below says so
    }
    std::unique_ptr<TForm1> window;
    try {
        window = std::make_unique<TForm1>(dataPath);
    } catch (const std::exception& e) { // no home folder for the per-user files
        QMessageBox::critical(nullptr, "Ampliko", QString::fromStdString(e.what()));
        return 1;
    }
    window->show();
    EndCleanlyOnSignals(window.get(), [&window] { window->EndBySignal(); });
    TUpdateSettings update = window->Updates().Settings();
    update.Verbose = verbose;
    for (const auto& [option, value] : updateOptions)
        (option == "--update-server" ? update.Server : option == "--update-ca" ? update.CAFile : update.KeyFile) = value;
    QTimer::singleShot(0, window.get(), [&window, arguments, update, recovered] {
        if (!recovered.empty()) QMessageBox::information(window.get(), "Ampliko", QString::fromStdString(recovered));
        window->FirstShow(arguments);
        window->Updates().Start(update);
    });
    return QApplication::exec();
}
