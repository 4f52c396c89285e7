// The program: the main window, shown after the start-up batch flow.
#include "app/NB_MainWindow.h"
#include "widgets/NB_Fonts.h"
#include "widgets/NB_Icons.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace ampliko;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ampliko");
    QApplication::setWindowIcon(ApplicationIcon());
    InstallFontSubstitutions();
    std::string dataPath;
    try {
        dataPath = DefaultApplicationDataPath();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Ampliko", QString::fromStdString(e.what()));
        return 1;
    }
    TForm1 window(dataPath);
    window.show();
    const QStringList arguments = QApplication::arguments().mid(1);
    QTimer::singleShot(0, &window, [&window, arguments] { window.FirstShow(arguments); });
    return QApplication::exec();
}
