#pragma once

// What the windows ask of their user in one place: a message, a yes-or-no question, a file to
// save to, a colour, a dialog of their own, or to look at a page in the browser. The program's
// dialogs, or (in tests) whatever answers in their stead.

#include <QColor>
#include <QString>

class QDialog;
class QWidget;

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    virtual void Inform(QWidget* parent, const QString& text) = 0;
    // Something the user asked for went wrong or cannot be done.
    virtual void Warn(QWidget* parent, const QString& text) = 0;
    // Yes or No, No the default answer.
    virtual bool Confirm(QWidget* parent, const QString& title, const QString& question) = 0;
    // A file to save to, "" when cancelled; `chosenFilter` (if given) gets the filter picked.
    virtual QString AskSaveFile(QWidget* parent, const QString& title, const QString& filter, QString* chosenFilter) = 0;
    // A colour, `current` when cancelled.
    virtual QColor ChooseColor(QWidget* parent, const QColor& current) = 0;
    // Shows a dialog until it is closed; the code it was closed with.
    virtual int Run(QDialog& dialog) = 0;
    // A page the program wrote, opened in the desktop's browser.
    virtual void OpenInBrowser(const QString& file) = 0;
};

// The dialogs every window uses: the program's message boxes unless others are in place.
TUserDialogs& UserDialogs();

// For as long as it lives, `dialogs` answer instead of the message boxes.
class TUserDialogsInPlace {
public:
    explicit TUserDialogsInPlace(TUserDialogs& dialogs);
    ~TUserDialogsInPlace();
    TUserDialogsInPlace(const TUserDialogsInPlace&) = delete;
    TUserDialogsInPlace& operator=(const TUserDialogsInPlace&) = delete;

private:
    TUserDialogs* Before;
};
