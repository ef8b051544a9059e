#pragma once
// The standard information and confirmation boxes, the start-up check that keeps the user's
// language choice in step with the machine's, the order of the server's connection-refusal
// words, and the display labels of the directory fields.
//
// Boxes go through IQxDialogs so that headless code can ask for them: the widget program
// installs TQxMessageBoxDialogs (QxCommon/gui/QxMessageBoxDialogsU.h), tests a
// TQxScriptedDialogs. Without an installed one, texts go to the log and standard error and every
// question is answered No.

#include "QxCommon/ConstantsU.h"
#include "QxCommon/SysUtilsU.h"

#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <utility>
#include <mutex>

class IQxDialogs {
public:
    virtual ~IQxDialogs() = default;
    // A modal information box with one OK button.
    virtual void ShowInfo(const QString& Text) = 0;
    // True only when Yes / OK was chosen.
    virtual bool AskYesNo(const QString& Text) = 0;
    virtual bool AskOkCancel(const QString& Text) = 0;
    // Yes, No or Cancel (closing the box is Cancel). Without a box of its own: Cancel.
    enum TAnswer { anYes, anNo, anCancel, anYesToAll, anNoToAll };
    virtual TAnswer AskYesNoCancel(const QString& Text)
    {
        ShowInfo(Text);
        return anCancel;
    }
    // Yes, No, No to all or Yes to all, for one of several questions (closing the box is No).
    // Without a box of its own: Yes or No.
    virtual TAnswer AskYesNoAll(const QString& Text) { return AskYesNo(Text) ? anYes : anNo; }
    // A one-line text input; False when cancelled. Without a box of its own: cancelled.
    virtual bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value)
    {
        (void)Caption;
        (void)Prompt;
        (void)Value;
        return false;
    }
};

// The installed dialogs (not owned; nullptr puts the headless default back).
void SetQxDialogs(IQxDialogs* Dialogs);
IQxDialogs& QxDialogs();

void ShowInfo(const QString& Text);
void ShowInfoFmt(const QString& Text, const TFormatArgs& Args);
bool AskYesNo(const QString& Text);
bool AskYesNoFmt(const QString& Text, const TFormatArgs& Args);
bool AskOkCancel(const QString& Text);
IQxDialogs::TAnswer AskYesNoCancel(const QString& Text);
// Value holds the default on entry and the text typed on return.
bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value);

// Answers questions from a script (in order; DefaultAnswer when it runs out) and records every
// text it was shown.
class TQxScriptedDialogs : public IQxDialogs {
public:
    enum TKind { dkInfo, dkYesNo, dkOkCancel, dkYesNoCancel, dkInput, dkYesNoAll };
    struct TShown {
        TKind Kind;
        QString Text;
    };

    void ShowInfo(const QString& Text) override;
    bool AskYesNo(const QString& Text) override;
    bool AskOkCancel(const QString& Text) override;
    // Takes the next queued three-way answer (Cancel when none); records the text.
    TAnswer AskYesNoCancel(const QString& Text) override;
    // Takes the next queued three-way answer too (No when none); records the text.
    TAnswer AskYesNoAll(const QString& Text) override;
    // Takes the next queued input (cancelled when none); records "Caption: Prompt".
    bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override;

    void QueueAnswer(bool Answer);
    void QueueAnswer3(TAnswer Answer);
    // An input answer: the text typed, or Cancel with Ok false.
    void QueueInput(const QString& Text, bool Ok = true);
    // Runs when a box is shown, before it answers (a test reacts to what is on screen).
    std::function<void(TKind Kind, const QString& Text)> OnShow;
    std::deque<TShown> Shown() const;
    QStringList Texts() const;
    void Clear();

    bool DefaultAnswer = false;

private:
    bool Answer(TKind Kind, const QString& Text);

    mutable std::mutex FLock;
    std::deque<bool> FAnswers;
    std::deque<TAnswer> FAnswers3;
    std::deque<std::pair<QString, bool>> FInputs;
    std::deque<TShown> FShown;
};

// False when the user's language choice was copied from the machine's just now (the program
// must then restart); True when nothing had to change or nothing could be copied.
bool EnsureUserLocaleOverride();
// The same for a given value name (the program file's full path in the real check).
bool EnsureUserLocaleOverrideFor(const QString& ValueName);

// Connection-refusal codes, smaller is more significant: "maxConcurrentConn" 0,
// "connectionRefused" 1, "protocolVersionNotSupported" 2, "unknownClient" 3, "error" 4,
// anything else 5 (exact words).
int StringToRefusalReason(const QString& Word);

// Display labels of the 59 directory fields, by field number; the ten custom fields (39 to 48)
// hold the placeholder "xxx".
// (DirectoryFieldCount is the constants' own: one per directory field number.)
static_assert(DirectoryFieldCount == 59, "59 directory fields");
const std::array<QString, DirectoryFieldCount>& DirectoryFieldLabels();
