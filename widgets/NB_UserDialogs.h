#pragma once

// What the windows ask of their user, a message or a yes-or-no question, in one place: the
// message boxes of the program, or (in tests) whatever answers in their stead.

#include <QString>

class QWidget;

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    virtual void Inform(QWidget* parent, const QString& text) = 0;
    // Something the user asked for went wrong or cannot be done.
    virtual void Warn(QWidget* parent, const QString& text) = 0;
    // Yes or No, No the default answer.
    virtual bool Confirm(QWidget* parent, const QString& title, const QString& question) = 0;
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
