#pragma once
// The standard boxes as Qt message boxes. Install one on the GUI thread at program start
// (SetQxDialogs, QxCommon/QxDialogsU.h). A box is only ever shown on the GUI thread: an
// information text from another thread is handed to the GUI thread and shown there (the caller
// does not wait); a question from another thread is not shown and counts as No, since waiting
// for the GUI thread from a worker risks a deadlock with a GUI thread waiting for that worker.

#include "QxCommon/QxDialogsU.h"

#include <QMessageBox>
#include <QObject>

class TQxMessageBoxDialogs : public QObject, public IQxDialogs {
    Q_OBJECT
public:
    // Title: the boxes' caption; the application's display name when empty.
    explicit TQxMessageBoxDialogs(const QString& Title = {}, QObject* Parent = nullptr);

    void ShowInfo(const QString& Text) override;
    bool AskYesNo(const QString& Text) override;
    bool AskOkCancel(const QString& Text) override;
    TAnswer AskYesNoCancel(const QString& Text) override;
    TAnswer AskYesNoAll(const QString& Text) override;
    bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override;

protected:
    // Shows one modal box centred on the screen; the button chosen (Escape or closing the box
    // gives the negative one).
    virtual QMessageBox::StandardButton Exec(QMessageBox::Icon Icon, const QString& Text,
                                             QMessageBox::StandardButtons Buttons,
                                             QMessageBox::StandardButton Negative);

private:
    bool OnGuiThread() const;
    QString FTitle;
};
