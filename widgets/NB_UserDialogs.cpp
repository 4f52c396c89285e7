/*
 * Answers the windows' requests with Qt's standard dialogs, reached through one shared pointer
 * that a TUserDialogsInPlace redirects during its lifetime.
 */
#include "widgets/NB_UserDialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {
class TMessageBoxes final : public TUserDialogs {
public:
    void Inform(QWidget* parent, const QString& text) override { QMessageBox::information(parent, "Ampliko", text); }
    void Warn(QWidget* parent, const QString& text) override { QMessageBox::warning(parent, "Ampliko", text); }
    bool Confirm(QWidget* parent, const QString& title, const QString& question) override {
        return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }
    QString AskSaveFile(QWidget* parent, const QString& title, const QString& filter, QString* chosenFilter) override {
        return QFileDialog::getSaveFileName(parent, title, QString(), filter, chosenFilter);
    }
    QColor ChooseColor(QWidget* parent, const QColor& current) override {
        const QColor chosen = QColorDialog::getColor(current, parent);
        // A cancelled colour dialog returns an invalid QColor, so the caller gets its own colour
        // back.
        return chosen.isValid() ? chosen : current;
    }
    int Run(QDialog& dialog) override { return dialog.exec(); }
    void OpenInBrowser(const QString& file) override { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }
};

// Returns the pointer itself by reference, so that it can be reassigned; the function-local
// statics exist from the first call on, even during static initialisation.
TUserDialogs*& Current() {
    static TMessageBoxes boxes;
    static TUserDialogs* current = &boxes;
    return current;
}
} // namespace

TUserDialogs& UserDialogs() {
    return *Current();
}

// Before is read ahead of the overwrite. The object is not owned and must outlive this one.
TUserDialogsInPlace::TUserDialogsInPlace(TUserDialogs& dialogs) : Before(Current()) {
    Current() = &dialogs;
}

// Nested replacements must end in reverse order, or a stale pointer is restored.
TUserDialogsInPlace::~TUserDialogsInPlace() {
    Current() = Before;
}
