#pragma once

// Answers for the user while it lives: every message and question kept, each question answered
// by Answer (No unless set), a file asked for by SaveAs (cancelled unless set), a colour by
// Colour, a dialog run by RunDialog (rejected unless set); pages to open are kept in Browsed.

#include "widgets/NB_UserDialogs.h"

#include <QStringList>

#include <functional>

class TRecordingDialogs final : public TUserDialogs {
public:
    TRecordingDialogs() : InPlace(*this) {}
    void Inform(QWidget*, const QString& text) override { Messages << text; }
    void Warn(QWidget*, const QString& text) override { Messages << text; }
    bool Confirm(QWidget*, const QString&, const QString& question) override {
        Questions << question;
        return Answer(question);
    }
    QString AskSaveFile(QWidget*, const QString& title, const QString&, QString* chosenFilter) override {
        Questions << title;
        if (chosenFilter) *chosenFilter = SaveFilter;
        return SaveAs;
    }
    QColor ChooseColor(QWidget*, const QColor& current) override { return Colour.isValid() ? Colour : current; }
    int Run(QDialog& dialog) override { return RunDialog(dialog); }
    void OpenInBrowser(const QString& file) override { Browsed << file; }

    QStringList Messages, Questions, Browsed;
    std::function<bool(const QString&)> Answer = [](const QString&) { return false; };
    QString SaveAs, SaveFilter;
    QColor Colour;
    std::function<int(QDialog&)> RunDialog = [](QDialog&) { return 0; };

private:
    TUserDialogsInPlace InPlace;
};
