#include "widgets/NB_UserDialogs.h"

#include <QMessageBox>

namespace {
class TMessageBoxes final : public TUserDialogs {
public:
    void Inform(QWidget* parent, const QString& text) override { QMessageBox::information(parent, "Ampliko", text); }
    void Warn(QWidget* parent, const QString& text) override { QMessageBox::warning(parent, "Ampliko", text); }
    bool Confirm(QWidget* parent, const QString& title, const QString& question) override {
        return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }
};

TUserDialogs*& Current() {
    static TMessageBoxes boxes;
    static TUserDialogs* current = &boxes;
    return current;
}
} // namespace

TUserDialogs& UserDialogs() {
    return *Current();
}

TUserDialogsInPlace::TUserDialogsInPlace(TUserDialogs& dialogs) : Before(Current()) {
    Current() = &dialogs;
}

TUserDialogsInPlace::~TUserDialogsInPlace() {
    Current() = Before;
}
