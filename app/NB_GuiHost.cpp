#include "app/NB_GuiHost.h"

#include "widgets/NB_ProgressForm.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

namespace {
class TProgressWindowReporter final : public TProgressReporter {
public:
    explicit TProgressWindowReporter(QWidget* owner) : Form(owner) { Form.CreateAndShow(); }
    bool Update(const std::string& step, double percent, const std::string& comment) override {
        return Form.ShowProgessCheckCancelAction(QString::fromStdString(step), static_cast<float>(percent),
                                                 QString::fromStdString(comment));
    }
    void ResumeAfterCancel() override { Form.ResumeAfterCancel(); }

private:
    TProgressForm Form;
};
} // namespace

std::unique_ptr<TProgressReporter> TGuiHost::CreateProgress(const std::string&) {
    return std::make_unique<TProgressWindowReporter>(Owner);
}

void TGuiHost::ShowMessage(const std::string& text, const std::string& file) {
    QMessageBox box(QMessageBox::Information, "Ampliko", QString::fromStdString(text), QMessageBox::Ok, Owner);
    if (!file.empty()) box.setInformativeText(QString::fromStdString(file));
    box.exec();
}

void TGuiHost::SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void TGuiHost::EnableOwner() {
    if (Owner) Owner->setEnabled(true);
}

void TGuiHost::Beep() {
    QApplication::beep();
}
