#pragma once

// Answers for the user while it lives: every message and question kept, each question answered
// by Answer (No unless set).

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

    QStringList Messages, Questions;
    std::function<bool(const QString&)> Answer = [](const QString&) { return false; };

private:
    TUserDialogsInPlace InPlace;
};
